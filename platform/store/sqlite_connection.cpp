/*
 * Wraps the SQLite C API for one connection and its prepared statements, turning every result code
 * that is not a success into an error value whose kind comes from kind_from_code. A connection is
 * opened read-write only, with extended result codes on. A statement borrows its connection's
 * handle for error messages and owns its compiled statement. Callers prepare, bind, then step or
 * run, and reset to reuse a statement. Moves null the source, so only one destructor finalizes or
 * closes each handle.
 */
#include "platform/store/sqlite_connection.h"

#include <utility>

#include <sqlite3.h>

namespace persist {

namespace {

// Extended codes are on, so only the low byte is matched. For example, SQLITE_IOERR_SHORT_READ
// carries SQLITE_IOERR in its low byte and reports Io. Any code not listed reports Failed.
base::ErrorKind kind_from_code(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return base::ErrorKind::Busy;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return base::ErrorKind::Corrupt;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return base::ErrorKind::Refused;
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN: return base::ErrorKind::Io;
        default: return base::ErrorKind::Failed;
    }
}

}  // namespace

// A moved-from statement holds null, so each compiled statement is finalized exactly once.
SqliteStatement::~SqliteStatement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

// Only the owned statement is taken from the source; the borrowed connection pointer is copied.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the viewed string may end
    // right after bind.
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::span<const std::uint8_t> bytes) {
    // A zero-length blob must still bind as a blob, not as NULL.
    static const std::uint8_t kEmpty = 0;
    // An empty span's data() may be null, and a null pointer would bind SQL NULL. Passing kEmpty
    // with size 0 binds an empty blob instead.
    sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

base::Result<bool> SqliteStatement::step() {
    int code = sqlite3_step(m_stmt);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Any code other than ROW or DONE becomes an error carrying the connection's message and the
    // code's generic text.
    return base::fail(kind_from_code(code), "{} ({})", sqlite3_errmsg(m_db), sqlite3_errstr(code));
}

base::Status SqliteStatement::run() {
    // Stops at the first failing step and returns its error, leaving the statement unreset.
    while (TRY(step())) {
    }
    return {};
}

base::Status SqliteStatement::reset() {
    // After a failed step, sqlite3_reset returns that step's error again. Bindings are cleared
    // even then.
    int code = sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (code != SQLITE_OK) return base::fail(kind_from_code(code), "{}", sqlite3_errmsg(m_db));
    return {};
}

std::int64_t SqliteStatement::column_int(int index) const { return sqlite3_column_int64(m_stmt, index); }

std::string SqliteStatement::column_text(int index) const {
    const auto* text = sqlite3_column_text(m_stmt, index);
    if (!text) return {};
    // The length comes from sqlite3_column_bytes, called after column_text so it counts the UTF-8
    // bytes, embedded NULs included. A NULL column gives an empty string.
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
}

std::vector<std::uint8_t> SqliteStatement::column_bytes(int index) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    // A NULL column and a zero-length blob both yield an empty vector.
    if (!data || size <= 0) return {};
    return std::vector<std::uint8_t>(data, data + size);
}

base::Result<SqliteConnection> SqliteConnection::open(const std::string& path) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file fails with SQLITE_CANTOPEN (Io). NOMUTEX drops
    // SQLite's own locking, so every user must serialize calls on the connection.
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open may still hand back a handle that holds the message. It is read and then
        // closed; closing a null handle does nothing.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return base::fail(kind_from_code(code), "cannot open {}: {}", path, message);
    }
    // From here on, step and exec report extended codes, which kind_from_code reduces to their
    // primary code.
    sqlite3_extended_result_codes(db, 1);
    return SqliteConnection(db);
}

SqliteConnection::~SqliteConnection() {
    // close_v2 defers the real close until every statement of this connection is finalized.
    if (m_db) sqlite3_close_v2(m_db);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    // The self-move check stops the handle from being closed while it is still kept.
    if (this != &other) {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

base::Result<SqliteStatement> SqliteConnection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in `sql` is compiled; any text after it is ignored.
    int code = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (code != SQLITE_OK) return std::unexpected(error("preparing a query", code));
    return SqliteStatement(m_db, stmt);
}

base::Status SqliteConnection::exec(const char* sql) {
    // `sql` must be NUL-terminated. Every statement in it runs, and any rows are discarded.
    int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return std::unexpected(error("", code));
    return {};
}

void SqliteConnection::set_busy_timeout(int milliseconds) { sqlite3_busy_timeout(m_db, milliseconds); }

// sqlite3_db_readonly gives -1 when there is no "main" database, so only 1 counts as read-only.
bool SqliteConnection::read_only() const { return sqlite3_db_readonly(m_db, "main") == 1; }

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(m_db); }

bool SqliteConnection::file_moved() const {
    int moved = 0;
    // A failed file control counts as not moved.
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

void SqliteConnection::keep_log_on_close() {
    int keep = 1;
    // Sets the persistent-log flag so the log file is left in place when the connection closes.
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

base::Error SqliteConnection::error(std::string_view context, int code) const {
    std::string detail = sqlite3_errmsg(m_db);
    // The kind comes from the passed code, and the text from the connection's latest message. An
    // empty context yields the bare message.
    std::string message = context.empty() ? detail : fmt::format("{}: {}", context, detail);
    return base::Error{kind_from_code(code), std::move(message)};
}

}  // namespace persist
