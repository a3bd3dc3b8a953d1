/*
 * Opens a room file as six SQLite connections, one per role, each behind its own mutex, and stores
 * records, relations, change rows, snapshots and blobs in the schema below. open optionally
 * creates the file, then open_connections checks and creates the schema on the first connection
 * before opening the rest. Writes go through write_to, which runs its body in a write transaction;
 * when a repair has replaced the file, it reopens every connection through reopen_if_moved and
 * tries once more. m_files is held shared by each read and write and exclusively while connections
 * are swapped, and m_generation keeps data_version rising across a swap.
 */
#include "platform/store/sqlite_backend.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/store/sha256_hex.h"

namespace persist {

namespace {

// A file whose stored version is higher is refused; a lower one, including 0 for a new file, gets
// the schema created.
constexpr int kSchemaVersion = 1;
// Opening waits briefly for a lock, so a room held by another process is
// reported quickly; later writes wait longer for other writers' batches.
constexpr int kOpenBusyMs = 1500;
// The pause between attempts when switching a new room to WAL meets a busy lock.
constexpr auto kSchemaRetryDelay = std::chrono::milliseconds(20);

// AUTOINCREMENT keeps change row ids from being reused after replace_log_prefix deletes rows, so a
// reader resuming after its last seen row_id misses nothing. UNIQUE (record, hash) lets
// insert_changes drop repeated changes with INSERT OR IGNORE.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS records (
  identity TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  key TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS relations (
  from_record TEXT NOT NULL,
  relation TEXT NOT NULL,
  to_record TEXT NOT NULL,
  PRIMARY KEY (from_record, relation, to_record));
CREATE TABLE IF NOT EXISTS changes (
  row_id INTEGER PRIMARY KEY AUTOINCREMENT,
  record TEXT NOT NULL,
  hash BLOB NOT NULL,
  actor BLOB NOT NULL,
  seq INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  UNIQUE (record, hash));
CREATE INDEX IF NOT EXISTS changes_by_record ON changes (record, row_id);
CREATE TABLE IF NOT EXISTS snapshots (
  record TEXT NOT NULL,
  covers_row INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  created INTEGER NOT NULL,
  PRIMARY KEY (record, covers_row));
CREATE TABLE IF NOT EXISTS blobs (
  hash TEXT PRIMARY KEY,
  bytes BLOB NOT NULL,
  size INTEGER NOT NULL,
  created INTEGER NOT NULL);
)sql";

// Wall-clock milliseconds since the Unix epoch, stored in the created columns.
std::int64_t now_unix_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Creates the file with owner-only permissions; SQLite gives its -wal and
// -shm files the same mode.
base::Status create_private_file(const std::filesystem::path& path) {
    // O_EXCL keeps an existing file untouched: its contents and mode stay, and EEXIST is treated
    // as success below.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        const int error = errno;
        // A permission or read-only file system error is reported as Refused, any other failure as
        // Io.
        return base::fail(error == EACCES || error == EROFS ? base::ErrorKind::Refused : base::ErrorKind::Io,
                          "cannot create {}: {}", path.string(), std::strerror(error));
    }
    if (fd >= 0) ::close(fd);
    return {};
}

// Reads the schema version without writing: 0 for a new, empty database.
base::Result<int> read_schema_version(SqliteConnection& db) {
    // With no meta table, the file is new or holds no room; the answer is 0 and nothing is
    // written.
    auto tables = TRY(db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'"));
    TRY(tables.step());
    if (tables.column_int(0) == 0) return 0;
    auto version = TRY(db.prepare("SELECT value FROM meta WHERE key = 'schema'"));
    if (!TRY(version.step())) return 0;
    // Text that is not a number reads as 0, the same as a new database.
    return std::atoi(version.column_text(0).c_str());
}

// busy_ms is how long a statement on this connection waits for another connection's lock before
// failing busy.
base::Status prepare_connection(SqliteConnection& db, int busy_ms) {
    db.set_busy_timeout(busy_ms);
    // NORMAL in WAL mode: a committed batch survives the process being
    // killed, and the file stays consistent on power loss (losing at most
    // the batches since the last checkpoint's sync). FULL would add an fsync
    // to every batch, which on a busy disk alone can exceed the 250 ms the
    // writer promises.
    // Checkpoints run in maintain(), off the commit path.
    return db.exec("PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0");
}

base::Status check_and_create_schema(SqliteConnection& db) {
    // Reading first tells a damaged or foreign file apart before anything
    // is written to it.
    const int version = TRY(read_schema_version(db));
    // Checked before anything is written, so a newer file is left as it was.
    if (version > kSchemaVersion)
        return base::fail(base::ErrorKind::Unsupported, "the room was written by a newer version (schema {})", version);
    // Checked after the version, so a file from a newer version gets that more specific error even
    // when it is read-only.
    if (db.read_only()) return base::fail(base::ErrorKind::Refused, "the room file is read-only");

    {
        auto mode = TRY(db.prepare("PRAGMA journal_mode = WAL"));
        TRY(mode.step());
        if (mode.column_text(0) != "wal")
            return base::fail(base::ErrorKind::Refused,
                              "the room cannot use write-ahead logging (is its folder read-only?)");
    }
    // At the current version the schema is already present and no write transaction is needed.
    if (version == kSchemaVersion) return {};
    // CREATE IF NOT EXISTS and INSERT OR REPLACE make this step repeatable: two processes that
    // both read version 0 can both run it.
    return in_write_transaction(db, [&]() -> base::Status {
        TRY_STATUS(db.exec(kSchema));
        auto put = TRY(db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('schema', ?1)"));
        return put.bind(1, std::to_string(kSchemaVersion)).run();
    });
}

// Used for every connection after the first, which needs the schema steps first.
base::Result<SqliteConnection> open_connection(const std::string& path, int busy_ms) {
    auto db = TRY(SqliteConnection::open(path));
    TRY_STATUS(prepare_connection(db, busy_ms));
    return db;
}

// Also the order of the vector that the constructor unpacks by index.
constexpr int kConnections = 6;  // reader, writer, blob reader, blob writer, checkpointer, replica

// Opens the room's connections, the first after checking (and creating) the
// schema.
base::Result<std::vector<SqliteConnection>> open_connections(const std::string& file, int busy_ms) {
    auto first = TRY(SqliteConnection::open(file));
    // With busy_ms 10000 the open waits at most 1500 ms; with busy_ms 500 it waits 500.
    const int open_busy_ms = std::min(kOpenBusyMs, busy_ms);
    TRY_STATUS(prepare_connection(first, open_busy_ms));
    // Two processes creating the same room at once can both hold a read lock
    // while asking to switch it to WAL; SQLite then fails one of them at once
    // instead of waiting. That is worth a retry until the open deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(open_busy_ms);
    while (true) {
        auto checked = check_and_create_schema(first);
        if (checked) break;
        // Only Busy errors are retried; with a 1500 ms deadline and 20 ms pauses, that is at most
        // about 75 attempts.
        if (checked.error().kind != base::ErrorKind::Busy || std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(std::move(checked.error()));
        std::this_thread::sleep_for(kSchemaRetryDelay);
    }
    // Once the schema is in place, the first connection waits as long as the others.
    first.set_busy_timeout(busy_ms);
    std::vector<SqliteConnection> connections;
    connections.push_back(std::move(first));
    while (connections.size() < kConnections) connections.push_back(TRY(open_connection(file, busy_ms)));
    return connections;
}

// A sentinel for a write that found the file replaced under it.
constexpr std::string_view kMovedMessage = "the room file was replaced";

}  // namespace

// connections must hold kConnections entries in the order of kConnections' comment; each one is
// moved out.
SqliteBackend::SqliteBackend(std::filesystem::path path, int busy_ms, std::vector<SqliteConnection> connections)
    : m_path(std::move(path)),
      m_busy_ms(busy_ms),
      m_reader(std::move(connections[0])),
      m_writer(std::move(connections[1])),
      m_blob_reader(std::move(connections[2])),
      m_blob_writer(std::move(connections[3])),
      m_checkpointer(std::move(connections[4])),
      m_replica(std::move(connections[5])) {}

base::Result<std::shared_ptr<SqliteBackend>> SqliteBackend::open(const std::filesystem::path& path,
                                                                  CreateFile create, int busy_ms) {
    // Creating never overwrites: an existing file is simply opened.
    if (create == CreateFile::Yes) TRY_STATUS(create_private_file(path));
    auto connections = TRY(open_connections(path.string(), busy_ms));
    return std::shared_ptr<SqliteBackend>(new SqliteBackend(path, busy_ms, std::move(connections)));
}

// The exclusive lock waits until every read and write has released its shared lock, so no
// connection is in use while it is swapped.
base::Status SqliteBackend::reopen_if_moved() {
    std::unique_lock files(m_files);
    if (!m_reader.db.file_moved()) return {};  // another thread reopened it meanwhile
    auto fresh = TRY(open_connections(m_path.string(), m_busy_ms));
    Guarded* guarded[] = {&m_reader, &m_writer, &m_blob_reader, &m_blob_writer, &m_checkpointer, &m_replica};
    for (int i = 0; i < kConnections; ++i) {
        // Set before the assignment closes the old connection: closing the last connection to a
        // moved file would delete the "-wal" file by name, and that name now belongs to the
        // repaired room.
        guarded[i]->db.keep_log_on_close();
        guarded[i]->db = std::move(fresh[static_cast<std::size_t>(i)]);
    }
    // Read by data_version so its answers keep rising after the swap.
    ++m_generation;
    spdlog::warn("the review room {} was replaced by a repaired copy; working on that now", m_path.string());
    return {};
}

base::Status SqliteBackend::write_to(Guarded& guarded, const std::function<base::Status(SqliteConnection&)>& body) {
    // At most one reopen per write: the second attempt returns its status whatever it is,
    // including a second moved answer.
    for (int attempt = 0;; ++attempt) {
        bool moved = false;
        {
            // This scope ends before reopen_if_moved takes m_files exclusively; holding the shared
            // lock there would deadlock.
            std::shared_lock files(m_files);
            std::lock_guard lock(guarded.mutex);
            SqliteConnection& db = guarded.db;
            auto status = in_write_transaction(db, [&]() -> base::Status {
                // Checked under the write lock, which a repair holds until
                // its copy is in place.
                if (db.file_moved()) {
                    moved = true;
                    return base::fail(base::ErrorKind::Busy, "{}", kMovedMessage);
                }
                return body(db);
            });
            // A moved answer goes back to the caller as a Busy error carrying kMovedMessage only
            // on the second attempt.
            if (!moved || attempt > 0) return status;
        }
        TRY_STATUS(reopen_if_moved());
    }
}

std::string SqliteBackend::description() const { return "sqlite:" + m_path.string(); }

base::Status SqliteBackend::ensure_record(const record::RecordDescriptor& descriptor) {
    // OR IGNORE keeps the first descriptor and its created time when a record is ensured again.
    return write_to(m_writer, [&](SqliteConnection& db) -> base::Status {
        auto insert = TRY(db.prepare(
            "INSERT OR IGNORE INTO records (identity, kind, key, created) VALUES (?1, ?2, ?3, ?4)"));
        TRY_STATUS(insert.bind(1, descriptor.id.value)
                       .bind(2, descriptor.kind)
                       .bind(3, descriptor.key)
                       .bind(4, now_unix_ms())
                       .run());
        // A relation is stored only when both a related record and a relation name are given.
        if (!descriptor.related || descriptor.relation.empty()) return {};
        auto relate = TRY(db.prepare(
            "INSERT OR IGNORE INTO relations (from_record, relation, to_record) VALUES (?1, ?2, ?3)"));
        return relate.bind(1, descriptor.id.value).bind(2, descriptor.relation).bind(3, descriptor.related->value).run();
    });
}

// Each listed id's size counts its change bytes plus its newest snapshot's bytes. Ids with no
// records row have a NULL created, which SQLite sorts first, and are then ordered by id. Only one
// relation per record is shown.
base::Result<std::vector<RecordInfo>> SqliteBackend::records() {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_reader.mutex);
    SqliteConnection& db = m_reader.db;
    // Records that have rows but no records entry (written by a process
    // that never named them) are listed too, with an empty kind and key.
    auto query = TRY(db.prepare(R"sql(
        WITH ids AS (SELECT identity FROM records UNION SELECT DISTINCT record FROM changes
                     UNION SELECT DISTINCT record FROM snapshots)
        SELECT ids.identity, coalesce(r.kind, ''), coalesce(r.key, ''), coalesce(r.created, 0),
          (SELECT count(*) FROM changes c WHERE c.record = ids.identity),
          coalesce((SELECT sum(length(c.bytes)) FROM changes c WHERE c.record = ids.identity), 0)
            + coalesce((SELECT length(s.bytes) FROM snapshots s WHERE s.record = ids.identity
                        ORDER BY s.covers_row DESC LIMIT 1), 0),
          (SELECT l.relation FROM relations l WHERE l.from_record = ids.identity LIMIT 1),
          (SELECT l.to_record FROM relations l WHERE l.from_record = ids.identity LIMIT 1)
        FROM ids LEFT JOIN records r ON r.identity = ids.identity
        ORDER BY r.created, ids.identity)sql"));
    std::vector<RecordInfo> result;
    while (TRY(query.step())) {
        RecordInfo info{record::RecordId{query.column_text(0)}, query.column_text(1), query.column_text(2),
                        query.column_int(3), query.column_int(4), query.column_int(5), std::nullopt, {}};
        info.relation = query.column_text(6);
        if (!info.relation.empty()) info.related = record::RecordId{query.column_text(7)};
        result.push_back(std::move(info));
    }
    return result;
}

// Runs inside the caller's transaction, so all batches commit or fail together; a change already
// stored for the same record and hash is silently skipped. The statement is reset after each row
// so it can be bound again.
base::Status SqliteBackend::insert_changes(SqliteConnection& db, std::span<const RecordChanges> batches) {
    auto insert =
        TRY(db.prepare("INSERT OR IGNORE INTO changes (record, hash, actor, seq, bytes) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const auto& batch : batches) {
        for (const auto& change : batch.changes) {
            TRY_STATUS(insert.bind(1, batch.record.value)
                           .bind(2, std::span<const std::uint8_t>(change.hash))
                           .bind(3, std::span<const std::uint8_t>(change.actor))
                           .bind(4, static_cast<std::int64_t>(change.seq))
                           .bind(5, std::span<const std::uint8_t>(change.bytes))
                           .run());
            TRY_STATUS(insert.reset());
        }
    }
    return {};
}

base::Status SqliteBackend::append_changes(std::span<const RecordChanges> batches) {
    return write_to(m_writer, [&](SqliteConnection& db) { return insert_changes(db, batches); });
}

// A snapshot newer than after replaces the rows it covers. For example, with after 10 and a
// snapshot covering row 40, the tail holds that snapshot and the rows above 40, and last_row is
// the last row read or 40. With nothing newer, last_row stays at after. The read transaction keeps
// the snapshot and the rows consistent with each other.
base::Result<LogTail> SqliteBackend::read_log(const record::RecordId& id, RowId after) {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_reader.mutex);
    SqliteConnection& db = m_reader.db;
    return in_read_transaction(db, [&]() -> base::Result<LogTail> {
        LogTail tail;
        tail.last_row = after;
        RowId from = after;
        auto snapshot = TRY(db.prepare(
            "SELECT covers_row, bytes FROM snapshots WHERE record = ?1 AND covers_row > ?2 "
            "ORDER BY covers_row DESC LIMIT 1"));
        snapshot.bind(1, id.value).bind(2, after);
        if (TRY(snapshot.step())) {
            tail.snapshot = Snapshot{snapshot.column_int(0), snapshot.column_bytes(1)};
            from = tail.snapshot->covers_row;
            tail.last_row = from;
        }
        auto rows = TRY(db.prepare("SELECT row_id, bytes FROM changes WHERE record = ?1 AND row_id > ?2 ORDER BY row_id"));
        rows.bind(1, id.value).bind(2, from);
        while (TRY(rows.step())) {
            tail.rows.push_back(ChangeRow{rows.column_int(0), rows.column_bytes(1)});
            tail.last_row = tail.rows.back().row_id;
        }
        return tail;
    });
}

// The moved check and the reopen happen without the reader lock, since reopen_if_moved takes
// m_files exclusively; the value is then read from the current connection.
base::Result<std::uint64_t> SqliteBackend::data_version() {
    bool moved = false;
    {
        std::shared_lock files(m_files);
        std::lock_guard lock(m_reader.mutex);
        moved = m_reader.db.file_moved();
    }
    if (moved) TRY_STATUS(reopen_if_moved());
    std::shared_lock files(m_files);
    std::lock_guard lock(m_reader.mutex);
    auto query = TRY(m_reader.db.prepare("PRAGMA data_version"));
    TRY(query.step());
    // A reopened room counts from a new connection's value: the generation
    // keeps the answer from repeating an earlier one.
    return (m_generation << 40) + static_cast<std::uint64_t>(query.column_int(0));
}

// Does nothing when a snapshot at or past covers_row already exists. Otherwise it stores the
// snapshot, deletes the change rows it covers and older snapshots, all in one write transaction,
// so readers see either the old prefix or the snapshot.
base::Status SqliteBackend::replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) {
    return write_to(m_writer, [&](SqliteConnection& db) -> base::Status {
        auto newer = TRY(db.prepare("SELECT count(*) FROM snapshots WHERE record = ?1 AND covers_row >= ?2"));
        newer.bind(1, id.value).bind(2, snapshot.covers_row);
        TRY(newer.step());
        if (newer.column_int(0) > 0) return {};
        auto insert = TRY(db.prepare("INSERT INTO snapshots (record, covers_row, bytes, created) VALUES (?1, ?2, ?3, ?4)"));
        TRY_STATUS(insert.bind(1, id.value).bind(2, snapshot.covers_row).bind(3, std::span(snapshot.bytes)).bind(4, now_unix_ms()).run());
        auto drop_rows = TRY(db.prepare("DELETE FROM changes WHERE record = ?1 AND row_id <= ?2"));
        TRY_STATUS(drop_rows.bind(1, id.value).bind(2, snapshot.covers_row).run());
        auto drop_old = TRY(db.prepare("DELETE FROM snapshots WHERE record = ?1 AND covers_row < ?2"));
        return drop_old.bind(1, id.value).bind(2, snapshot.covers_row).run();
    });
}

// Autocheckpointing is off, so the "-wal" file grows until this runs; PASSIVE copies what it can
// without waiting on readers or writers.
base::Status SqliteBackend::maintain() {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_checkpointer.mutex);
    return m_checkpointer.db.exec("PRAGMA wal_checkpoint(PASSIVE)");
}

// Blobs are keyed by hash, so storing the same content twice inserts one row.
base::Status SqliteBackend::put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) {
    return write_to(m_blob_writer, [&](SqliteConnection& db) -> base::Status {
        auto insert = TRY(db.prepare("INSERT OR IGNORE INTO blobs (hash, bytes, size, created) VALUES (?1, ?2, ?3, ?4)"));
        TRY_STATUS(insert.bind(1, hash).bind(2, bytes).bind(3, static_cast<std::int64_t>(bytes.size())).bind(4, now_unix_ms()).run());
        // A change count above zero means a new row was inserted.
        if (db.changes() > 0) return {};
        // Stored already: bytes that do not match the hash (stored by an
        // earlier version) give way to these when these do.
        auto stored = TRY(db.prepare("SELECT bytes FROM blobs WHERE hash = ?1"));
        stored.bind(1, hash);
        // The stored bytes stay when the row is gone, when they match the hash, or when the new
        // bytes do not.
        if (!TRY(stored.step()) || sha256_hex(stored.column_bytes(0)) == hash || sha256_hex(bytes) != hash) return {};
        auto replace = TRY(db.prepare("UPDATE blobs SET bytes = ?2, size = ?3 WHERE hash = ?1"));
        return replace.bind(1, hash).bind(2, bytes).bind(3, static_cast<std::int64_t>(bytes.size())).run();
    });
}

// An empty optional means no blob with that hash is stored.
base::Result<std::optional<crdt::Bytes>> SqliteBackend::get_blob(std::string_view hash) {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_blob_reader.mutex);
    auto query = TRY(m_blob_reader.db.prepare("SELECT bytes FROM blobs WHERE hash = ?1"));
    query.bind(1, hash);
    if (!TRY(query.step())) return std::optional<crdt::Bytes>{};
    return std::optional<crdt::Bytes>{query.column_bytes(0)};
}

base::Result<bool> SqliteBackend::has_blob(std::string_view hash) {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_blob_reader.mutex);
    auto query = TRY(m_blob_reader.db.prepare("SELECT 1 FROM blobs WHERE hash = ?1"));
    query.bind(1, hash);
    return TRY(query.step());
}

// Lists blob hashes in rowid order after a cursor; last is the greatest rowid returned, or after
// itself when none, so a caller can pass it back to continue.
base::Result<BlobList> SqliteBackend::blob_hashes_after(std::int64_t after) {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_reader.mutex);
    auto query = TRY(m_reader.db.prepare("SELECT rowid, hash FROM blobs WHERE rowid > ?1 ORDER BY rowid"));
    query.bind(1, after);
    BlobList list;
    list.last = after;
    while (TRY(query.step())) {
        list.last = query.column_int(0);
        list.hashes.push_back(query.column_text(1));
    }
    return list;
}

}  // namespace persist
