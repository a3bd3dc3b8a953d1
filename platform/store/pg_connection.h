#pragma once
// A thin RAII layer over one libpq connection: parameterised queries with
// results read in binary form, LISTEN notifications, and libpq's failures
// turned into error values. TLS, passwords (~/.pgpass, PGPASSWORD, a
// service file) and the rest of the connection settings come from the
// connection string and libpq's usual sources.
//
// No call waits on the server for long: connecting gives up after
// kPgConnectLimit, a call whose server sends or takes nothing for
// kPgAnswerLimit fails with Io and closes the connection (a server that
// stopped answering keeps its socket open, so the kernel alone would wait for
// ever), and the server is asked to give up a statement or a lock wait before
// that. A shared PgDeadline cuts every wait shorter (the replicator's stop).
// Thread: one thread at a time (PgDeadline: any).

#include <atomic>
#include <chrono>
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

inline constexpr std::chrono::seconds kPgConnectLimit{5};
inline constexpr std::chrono::seconds kPgAnswerLimit{10};

// A moment after which the connections that share it wait no longer; none
// until set.
class PgDeadline {
public:
    void set(std::chrono::steady_clock::time_point at) { m_at = at.time_since_epoch().count(); }
    std::chrono::steady_clock::time_point at() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_at.load()));
    }

private:
    std::atomic<std::chrono::steady_clock::rep> m_at{std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
};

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
    // Fails with Io when the server cannot be reached or does not answer in
    // time, Refused when it refuses the login. `deadline` (may be null)
    // bounds every wait of this connection.
    static base::Result<PgConnection> open(const std::string& conninfo,
                                           std::shared_ptr<const PgDeadline> deadline = nullptr);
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
    PgConnection(pg_conn* conn, std::shared_ptr<const PgDeadline> deadline)
        : m_conn(conn), m_deadline(std::move(deadline)) {}
    base::Error error_of(pg_result* result, std::string_view what) const;
    // Waits for the socket to become ready for `events` (POLLIN, POLLOUT);
    // fails with Io, closing the connection, past `give_up` or the deadline.
    base::Status wait_for_socket(short events, std::chrono::steady_clock::time_point give_up);
    // Sends what libpq holds and collects the answer of a query sent with
    // PQsendQuery*: the last result, or the first failed one.
    base::Result<PgResult> finish_query();
    void close();

    pg_conn* m_conn;  // owned; null once closed after a failure
    std::shared_ptr<const PgDeadline> m_deadline;
};

// The connection settings without any password, for messages and as the
// key of the local copy: "user@host:port/dbname". Fails for a string libpq
// cannot read.
base::Result<std::string> describe_conninfo(const std::string& conninfo);
// True when the connection string itself carries a password.
bool conninfo_has_password(const std::string& conninfo);

}  // namespace persist
