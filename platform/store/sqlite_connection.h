#pragma once
// A thin RAII layer over one SQLite connection and its prepared statements,
// turning SQLite's result codes into error values.
// Thread: one thread at a time; SqliteBackend guards each connection with a
// mutex.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace persist {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    // Parameters are 1-based. Text and blobs are copied by SQLite.
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::span<const std::uint8_t> bytes);

    // Advances to the next row: true when a row is available, false when done.
    base::Result<bool> step();
    base::Status run();  // steps to the end, ignoring rows
    base::Status reset();  // ready to bind and run again

    std::int64_t column_int(int index) const;
    std::string column_text(int index) const;
    std::vector<std::uint8_t> column_bytes(int index) const;

private:
    sqlite3* m_db;         // borrowed: the connection outlives its statements
    sqlite3_stmt* m_stmt;  // owned
};

class SqliteConnection {
public:
    // Opens an existing database file for reading and writing; never creates.
    static base::Result<SqliteConnection> open(const std::string& path);
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    // Closes this connection and takes the other's.
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;

    base::Result<SqliteStatement> prepare(std::string_view sql);
    base::Status exec(const char* sql);  // one or more statements without rows
    void set_busy_timeout(int milliseconds);
    bool read_only() const;
    std::int64_t changes() const;  // rows changed by the last statement
    // Whether the database file was renamed or deleted since it was opened
    // (a repair set it aside and put another file in its place).
    bool file_moved() const;
    // When this is the file's last connection, closing it must not delete
    // the write-ahead log by name: after a move that name is another file's.
    void keep_log_on_close();

    // The error of the last call as a value with the given context.
    base::Error error(std::string_view context, int code) const;

private:
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;  // owned
};

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT, rolling back on failure.
template <class Body>
base::Status in_write_transaction(SqliteConnection& db, Body&& body) {
    TRY_STATUS(db.exec("BEGIN IMMEDIATE"));
    base::Status status = body();
    if (status) status = db.exec("COMMIT");
    if (!status) (void)db.exec("ROLLBACK");
    return status;
}

// Runs `body` inside one read transaction, so every read sees one state.
template <class Body>
auto in_read_transaction(SqliteConnection& db, Body&& body) -> decltype(body()) {
    TRY_STATUS(db.exec("BEGIN"));
    auto result = body();
    (void)db.exec(result ? "COMMIT" : "ROLLBACK");
    return result;
}

}  // namespace persist
