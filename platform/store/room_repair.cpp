#include "platform/store/room_repair.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/store/replicator.h"
#include "platform/store/sqlite_backend.h"

namespace persist {

namespace {

namespace fs = std::filesystem;

// The tables that hold the review; the blob table is copied too but not
// checked at every open.
constexpr const char* kCheckedTables[] = {"meta", "records", "relations", "changes", "snapshots"};
constexpr const char* kCopiedTables[] = {"meta", "records", "relations", "changes", "snapshots", "blobs"};
constexpr const char* kLogSuffixes[] = {"-wal", "-shm"};
// How long a repair waits for a writer that has the damaged room open.
constexpr int kRepairLockMs = 5000;

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

bool prepare(sqlite3* db, const std::string& sql, Statement& out) {
    return sqlite3_prepare_v2(db, sql.c_str(), -1, &out.stmt, nullptr) == SQLITE_OK;
}

bool is_room(sqlite3* db) {
    Statement query;
    if (!prepare(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('changes', 'meta')", query))
        return false;
    return sqlite3_step(query.stmt) == SQLITE_ROW && sqlite3_column_int(query.stmt, 0) == 2;
}

// True when every checked table passes SQLite's quick check (page structure,
// record formats and index entries, without comparing index contents).
bool tables_sound(sqlite3* db) {
    for (const char* table : kCheckedTables) {
        Statement check;
        if (!prepare(db, fmt::format("PRAGMA quick_check({})", table), check)) return false;
        const int code = sqlite3_step(check.stmt);
        if (code != SQLITE_ROW) return false;
        const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!answer || std::string_view(answer) != "ok") {
            spdlog::warn("room table {} is damaged: {}", table, answer ? answer : "no answer");
            return false;
        }
    }
    return true;
}

struct Copied {
    std::int64_t rows = 0;
    std::int64_t spans = 0;
};

// Copies one row (rowid first) into the insert statement and runs it.
void copy_row(sqlite3_stmt* from, sqlite3_stmt* insert, Copied& copied) {
    const int columns = sqlite3_column_count(from);
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(insert, i + 1, sqlite3_column_value(from, i));
    if (sqlite3_step(insert) == SQLITE_DONE) ++copied.rows;
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
}

// The greatest integer `sql` answers, or 0 when it cannot be read.
std::int64_t read_integer(sqlite3* db, const std::string& sql) {
    Statement query;
    if (!prepare(db, sql, query) || sqlite3_step(query.stmt) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(query.stmt, 0);
}

std::int64_t largest_rowid(sqlite3* db, const char* table) {
    return std::max(read_integer(db, fmt::format("SELECT seq FROM sqlite_sequence WHERE name = '{}'", table)),
                    read_integer(db, fmt::format("SELECT max(rowid) FROM {}", table)));
}

// The greatest change row id a room has given out, as far as it can be read:
// rows still in the log, the autoincrement counter, rows folded into a
// snapshot, and rows a team room's copy already sent to its server.
std::int64_t change_row_mark(sqlite3* db) {
    return std::max({largest_rowid(db, "changes"), read_integer(db, "SELECT max(covers_row) FROM snapshots"),
                     read_integer(db, fmt::format("SELECT CAST(value AS INTEGER) FROM meta WHERE key = '{}'",
                                                  kChangesPushedKey))});
}

void keep_log_on_close(sqlite3* db) {
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

bool has_moved(sqlite3* db) {
    int moved = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

// Copies every readable row of `table`, keeping row ids. An ordered scan stops
// at the first damaged page; the rows after it are then found by probing row
// ids one by one until a readable one shows where the scan may go on.
Copied copy_table(sqlite3* from, sqlite3* to, const char* table) {
    Copied copied;
    Statement scan, probe, insert;
    if (!prepare(from, fmt::format("SELECT rowid, * FROM {} WHERE rowid > ?1 ORDER BY rowid", table), scan) ||
        !prepare(from, fmt::format("SELECT rowid, * FROM {} WHERE rowid = ?1", table), probe))
        return copied;
    std::string columns = "rowid", params = "?1";
    for (int i = 1; i < sqlite3_column_count(scan.stmt); ++i) {
        columns += fmt::format(", \"{}\"", sqlite3_column_name(scan.stmt, i));
        params += fmt::format(", ?{}", i + 1);
    }
    if (!prepare(to, fmt::format("INSERT OR IGNORE INTO {} ({}) VALUES ({})", table, columns, params), insert))
        return copied;
    std::int64_t after = 0;
    std::int64_t last = -1;  // read once the first damage is met
    while (true) {
        sqlite3_reset(scan.stmt);
        sqlite3_bind_int64(scan.stmt, 1, after);
        int code;
        while ((code = sqlite3_step(scan.stmt)) == SQLITE_ROW) {
            after = sqlite3_column_int64(scan.stmt, 0);
            copy_row(scan.stmt, insert.stmt, copied);
        }
        if (code == SQLITE_DONE) return copied;
        ++copied.spans;
        if (last < 0) last = largest_rowid(from, table);
        bool resumed = false;
        for (std::int64_t id = after + 1; id <= last && !resumed; ++id) {
            sqlite3_reset(probe.stmt);
            sqlite3_bind_int64(probe.stmt, 1, id);
            code = sqlite3_step(probe.stmt);
            if (code == SQLITE_ROW) copy_row(probe.stmt, insert.stmt, copied);
            if (code == SQLITE_ROW || code == SQLITE_DONE) {
                after = id;
                resumed = true;
            }
        }
        if (!resumed) return copied;
    }
}

std::string dated_name(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return fmt::format("{}.damaged-{}", path.string(), stamp);
}

base::Status rename_file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) return base::fail(base::ErrorKind::Io, "cannot move {} to {}: {}", from.string(), to.string(), error.message());
    return {};
}

base::Result<Copied> copy_into_new_room(sqlite3* damaged, const fs::path& fresh_path) {
    std::error_code ignored;
    fs::remove(fresh_path, ignored);
    // Creating the room through the backend gives it the current schema.
    TRY(SqliteBackend::open(fresh_path, CreateFile::Yes));
    Connection fresh;
    if (sqlite3_open_v2(fresh_path.c_str(), &fresh.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return base::fail(base::ErrorKind::Io, "cannot open {}", fresh_path.string());
    Copied total;
    sqlite3_exec(fresh.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(fresh.db, "DELETE FROM meta", nullptr, nullptr, nullptr);
    for (const char* table : kCopiedTables) {
        const Copied copied = copy_table(damaged, fresh.db, table);
        if (std::string_view(table) == "changes") total.rows = copied.rows;
        total.spans += copied.spans;
    }
    // Row ids stay above every id the damaged room gave out, so readers that
    // remember the last row they saw (a window, a snapshot, the team copy's
    // send cursor) see every row written from now on. A fresh file has no
    // counter for the table until a row was inserted, so it is written here.
    const std::int64_t mark = std::max(change_row_mark(damaged), change_row_mark(fresh.db));
    const std::string sequence = fmt::format(
        "DELETE FROM sqlite_sequence WHERE name = 'changes'; INSERT INTO sqlite_sequence (name, seq) VALUES ('changes', {})",
        mark);
    // Blob rows are numbered from the largest one present: when the newest
    // were lost, the team copy's send cursor moves back so that blobs stored
    // from now on are sent too.
    const std::string blob_cursor = fmt::format(
        "UPDATE meta SET value = CAST(min(CAST(value AS INTEGER), (SELECT coalesce(max(rowid), 0) FROM blobs)) AS TEXT) "
        "WHERE key = '{}'",
        kBlobsPushedKey);
    for (const std::string& sql : {sequence, blob_cursor}) {
        if (sqlite3_exec(fresh.db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return base::fail(base::ErrorKind::Io, "writing {}: {}", fresh_path.string(), sqlite3_errmsg(fresh.db));
    }
    sqlite3_exec(fresh.db, "INSERT OR IGNORE INTO meta (key, value) SELECT 'schema', '1'", nullptr, nullptr, nullptr);
    if (sqlite3_exec(fresh.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return base::fail(base::ErrorKind::Io, "writing {}: {}", fresh_path.string(), sqlite3_errmsg(fresh.db));
    sqlite3_exec(fresh.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    return total;
}

}  // namespace

std::string repair_notice(const RepairReport& report) {
    return fmt::format("The review room was damaged and has been repaired: {} changes were recovered; "
                       "the damaged file was kept as {}",
                       report.rows_recovered, report.kept_as.filename().string());
}

base::Result<std::optional<RepairReport>> repair_if_damaged(const fs::path& path) {
    if (!fs::exists(path)) return std::optional<RepairReport>{};
    const fs::path fresh_path = path.string() + ".repair";
    RepairReport report;
    {
        Connection damaged;
        if (sqlite3_open_v2(path.c_str(), &damaged.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            !is_room(damaged.db) || tables_sound(damaged.db))
            return std::optional<RepairReport>{};
        // The room's write lock is held from the copy to the swap: a writer
        // that has the room open waits for it, then finds the file replaced
        // and opens the repaired one (SqliteBackend does), so nothing is
        // written to the damaged copy after it was read.
        sqlite3_busy_timeout(damaged.db, kRepairLockMs);
        if (sqlite3_exec(damaged.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return base::fail(base::ErrorKind::Busy,
                              "the room {} is damaged and another program keeps writing to it: {}", path.string(),
                              sqlite3_errmsg(damaged.db));
        // Closing the last connection to a file that was moved would delete
        // its write-ahead log by the old name, which is the repaired room's.
        keep_log_on_close(damaged.db);
        // Another process repaired it while this one waited for the lock.
        if (has_moved(damaged.db)) return std::optional<RepairReport>{};
        spdlog::warn("the review room {} is damaged; recovering what can be read", path.string());
        const Copied copied = TRY(copy_into_new_room(damaged.db, fresh_path));
        report = RepairReport{dated_name(path), copied.rows, copied.spans};
        TRY_STATUS(rename_file(path, report.kept_as));
        for (const char* suffix : kLogSuffixes) {
            const fs::path log = path.string() + suffix;
            if (fs::exists(log)) TRY_STATUS(rename_file(log, report.kept_as.string() + suffix));
        }
        for (const char* suffix : kLogSuffixes) {
            const fs::path log = fresh_path.string() + suffix;
            if (fs::exists(log)) TRY_STATUS(rename_file(log, path.string() + suffix));
        }
        TRY_STATUS(rename_file(fresh_path, path));
        sqlite3_exec(damaged.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Opened and closed under its new name, the damaged copy folds and drops
    // its log files, unless another program still has it open.
    {
        Connection aside;
        if (sqlite3_open_v2(report.kept_as.c_str(), &aside.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(aside.db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    spdlog::warn("{}", repair_notice(report));
    return std::optional<RepairReport>{report};
}

}  // namespace persist
