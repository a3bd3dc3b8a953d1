#pragma once
// A thin RAII layer over one libpq connection: parameterised queries with
// results read in binary form, LISTEN notifications, and libpq's failures
// turned into error values. TLS, passwords (~/.pgpass, PGPASSWORD, a
// service file) and the rest of the connection settings come from the
// connection string and libpq's usual sources.
// Thread: one thread at a time.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

struct pg_conn;
struct pg_result;

namespace persist {

// One query parameter: text, or bytes sent as binary (bytea).
struct PgParam {
    std::string value;
    bool binary = false;
    static PgParam text(std::string_view text) { return {std::string(text), false}; }
    static PgParam integer(std::int64_t value) { return {std::to_string(value), false}; }
    static PgParam bytes(std::span<const std::uint8_t> bytes) { return {std::string(bytes.begin(), bytes.end()), true}; }
};

class PgResult {
public:
    explicit PgResult(pg_result* result) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&&) = delete;

    int rows() const;
    bool is_null(int row, int column) const;
    // Columns come in binary form: text as its bytes, bigint as a 64-bit integer.
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    std::vector<std::uint8_t> bytes(int row, int column) const;

private:
    pg_result* m_result;  // owned
};

class PgConnection {
public:
    // Connects with `conninfo` (a postgresql:// URI or key=value string).
    // Fails with Io when the server cannot be reached, Refused when it
    // refuses the login.
    static base::Result<PgConnection> open(const std::string& conninfo);
    ~PgConnection();
    PgConnection(PgConnection&& other) noexcept;
    PgConnection& operator=(PgConnection&&) = delete;

    base::Result<PgResult> query(std::string_view sql, std::initializer_list<PgParam> params = {});
    base::Result<PgResult> query(std::string_view sql, std::span<const PgParam> params);
    base::Status exec(std::string_view sql, std::initializer_list<PgParam> params = {});
    // Several statements without parameters, as one script.
    base::Status exec_script(const char* sql);

    // The socket to wait on for notifications; -1 when not connected.
    int socket() const;
    // Reads what arrived on the socket; true when a notification was among
    // it. Fails when the connection was lost.
    base::Result<bool> take_notifications();
    bool connected() const;
    std::string user() const;
    std::string server() const;  // "host:port/dbname", for messages

private:
    explicit PgConnection(pg_conn* conn) : m_conn(conn) {}
    base::Error error_of(pg_result* result, std::string_view what) const;
    pg_conn* m_conn;  // owned
};

// The connection settings without any password, for messages and as the
// key of the local copy: "user@host:port/dbname". Fails for a string libpq
// cannot read.
base::Result<std::string> describe_conninfo(const std::string& conninfo);
// True when the connection string itself carries a password.
bool conninfo_has_password(const std::string& conninfo);

}  // namespace persist
