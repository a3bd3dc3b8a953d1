/*
 * Wraps one libpq connection in a move-only owner and drives every exchange through nonblocking
 * calls. open starts the connection with default keywords, steps PQconnectPoll while
 * wait_for_socket polls the socket, then applies the session timeouts through exec_script. query
 * and exec_script send a statement and hand over to finish_query, which flushes outgoing data,
 * reads until libpq is no longer busy and gives the results to a PgResult that owns the PGresult
 * and decodes binary columns. Failures of libpq or the server become base errors through error_of,
 * which picks the kind from the connection status and the SQLSTATE, and any wait that runs out
 * closes the connection, so later calls fail with Io.
 */
#include "platform/store/pg_connection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <algorithm>

#include <cstring>
#include <memory>
#include <utility>

#include <spdlog/spdlog.h>

namespace persist {

namespace {

// SQLSTATE codes that error_of compares with the result's PG_DIAG_SQLSTATE field to choose an
// error kind; any other code stays Failed.
constexpr const char* kInsufficientPrivilege = "42501";
constexpr const char* kUniqueViolation = "23505";
constexpr const char* kQueryCanceled = "57014";
constexpr const char* kLockNotAvailable = "55P03";

// Defaults that a connection string may override: a link that went silent
// is noticed by keepalives, and data the server does not acknowledge fails
// the connection after tcp_user_timeout (milliseconds).
constexpr const char* kDefaultKeywords[] = {"connect_timeout",  "keepalives",       "keepalives_idle",
                                            "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                                            "application_name"};
// Paired by position with kDefaultKeywords, so both arrays must keep the same length and order,
// since open copies them side by side.
constexpr const char* kDefaultValues[] = {"5", "1", "5", "2", "3", "10000", "pdf-viewer"};

// Asked of the server on every connection, so it gives up a statement or a
// lock wait before the client gives up on the answer (kPgAnswerLimit), and
// drops a session a vanished client left inside a transaction.
constexpr const char* kSessionSettings =
    "SET statement_timeout = '8s'; SET lock_timeout = '4s'; SET idle_in_transaction_session_timeout = '30s'";

// Waits are cut into slices, so a deadline moved earlier meanwhile counts.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

// Reads the first eight bytes as an unsigned big-endian number, the order in which a binary bigint
// arrives; for example 00 00 00 00 00 00 01 2C gives 300. The caller must make sure eight bytes
// are present.
std::uint64_t from_big_endian(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Server notices ("… does not exist, skipping") are of no interest to users.
void log_notice(void*, const char* message) { spdlog::debug("review server: {}", message); }

// Copies a possibly null C string and drops trailing newlines and spaces, since libpq messages end
// in a newline; null gives an empty string.
std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// Null after a move, so a moved-from result frees nothing.
PgResult::~PgResult() {
    if (m_result) PQclear(m_result);
}

// Leaves the source null so that only one object clears the PGresult.
PgResult::PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}

int PgResult::rows() const { return PQntuples(m_result); }

// libpq reports 1 for SQL NULL, while text and bytes of a null column give an empty value, so
// callers that must tell the two apart check this first.
bool PgResult::is_null(int row, int column) const { return PQgetisnull(m_result, row, column) == 1; }

std::string PgResult::text(int row, int column) const {
    // Takes the length from PQgetlength instead of searching for a terminator, so the copy holds
    // exactly the bytes the server sent.
    return std::string(PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}

std::int64_t PgResult::integer(int row, int column) const {
    // Yields 0 for NULL and for any value that is not eight bytes long, such as a 4-byte integer
    // column, so a zero result does not by itself mean the stored value was zero.
    if (is_null(row, column) || PQgetlength(m_result, row, column) != 8) return 0;
    return static_cast<std::int64_t>(from_big_endian(PQgetvalue(m_result, row, column)));
}

std::vector<std::uint8_t> PgResult::bytes(int row, int column) const {
    // bytea arrives in binary form as its raw bytes, so no unescaping is needed.
    const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(m_result, row, column));
    return std::vector<std::uint8_t>(data, data + PQgetlength(m_result, row, column));
}

base::Result<PgConnection> PgConnection::open(const std::string& conninfo, std::shared_ptr<const PgDeadline> deadline) {
    std::vector<const char*> keywords(std::begin(kDefaultKeywords), std::end(kDefaultKeywords));
    std::vector<const char*> values(std::begin(kDefaultValues), std::end(kDefaultValues));
    keywords.push_back("dbname");  // expanded: the string's own settings win over the defaults
    values.push_back(conninfo.c_str());
    // Both arrays must end with a null entry, which is how PQconnectStartParams finds their end.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument turns on expansion of the dbname value, so conninfo may be a full URI or
    // key=value string; the call returns at once and the loop below drives the handshake.
    PGconn* conn = PQconnectStartParams(keywords.data(), values.data(), 1);
    if (!conn) return base::fail(base::ErrorKind::Io, "out of memory connecting to the review server");
    // From here the PGconn is owned, so every failing return below finishes it through the
    // destructor.
    PgConnection connection(conn, std::move(deadline));
    // One budget for the whole handshake; unlike the query waits it is not renewed on progress.
    const auto give_up = std::chrono::steady_clock::now() + kPgConnectLimit;
    // libpq asks callers to start as if PQconnectPoll had just returned PGRES_POLLING_WRITING; a
    // connection that is already bad skips the loop and reports its error.
    auto polling = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        // Waits for readability or writability as the last poll result asks; running past give_up
        // or the shared deadline closes the connection.
        if (auto ready = connection.wait_for_socket(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT, give_up);
            !ready)
            return base::fail(base::ErrorKind::Io, "the review server did not answer within {} s",
                              kPgConnectLimit.count());
        polling = PQconnectPoll(conn);
    }
    if (polling == PGRES_POLLING_FAILED) {
        const std::string message = trimmed(PQerrorMessage(conn));
        // Login refusals are recognised by words in libpq's message, because a failed connect
        // carries no result with a SQLSTATE; every other failure counts as Io.
        const bool refused = message.find("authentication") != std::string::npos ||
                             message.find("password") != std::string::npos ||
                             message.find("does not exist") != std::string::npos ||
                             message.find("pg_hba.conf") != std::string::npos;
        return base::fail(refused ? base::ErrorKind::Refused : base::ErrorKind::Io, "{}", message);
    }
    // Sends server notices to the debug log instead of libpq's default of printing them to stderr.
    PQsetNoticeProcessor(conn, log_notice, nullptr);
    // Sending never blocks: large parameters go out as the socket takes them.
    PQsetnonblocking(conn, 1);
    // If the session settings fail, the error is returned and the connection's destructor closes
    // it.
    TRY_STATUS(connection.exec_script(kSessionSettings));
    return connection;
}

PgConnection::~PgConnection() { close(); }

PgConnection::PgConnection(PgConnection&& other) noexcept
    : m_conn(std::exchange(other.m_conn, nullptr)), m_deadline(std::move(other.m_deadline)) {}

// Nulls the pointer so the destructor and later calls see the connection as closed; a second call
// does nothing.
void PgConnection::close() {
    if (m_conn) PQfinish(m_conn);
    m_conn = nullptr;
}

base::Error PgConnection::error_of(pg_result* result, std::string_view what) const {
    // Prefers the result's message, then the connection's, else an empty string.
    std::string message = trimmed(result ? PQresultErrorMessage(result) : m_conn ? PQerrorMessage(m_conn) : "");
    // Drops libpq's severity prefix, eight characters with its two spaces, so the message reads as
    // a sentence.
    if (message.starts_with("ERROR:  ")) message.erase(0, 8);
    base::ErrorKind kind = base::ErrorKind::Failed;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // A lost connection is checked first, so it is reported as Io whatever SQLSTATE the result
    // carries.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        kind = base::ErrorKind::Io;
        if (message.empty()) message = "the connection to the review server was lost";
    } else if (state && std::strcmp(state, kInsufficientPrivilege) == 0) {
        kind = base::ErrorKind::Refused;
    } else if (state && std::strcmp(state, kUniqueViolation) == 0) {
        kind = base::ErrorKind::Busy;
    } else if (state && (std::strcmp(state, kQueryCanceled) == 0 || std::strcmp(state, kLockNotAvailable) == 0)) {
        // The server gave up waiting (statement_timeout, lock_timeout): as
        // good as unreachable for now.
        kind = base::ErrorKind::Io;
    }
    // With a non-empty what, the message reads "what: message".
    return base::Error{kind, what.empty() ? message : fmt::format("{}: {}", what, message)};
}

base::Status PgConnection::wait_for_socket(short events, std::chrono::steady_clock::time_point give_up) {
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        // The shared deadline is read afresh on every slice, so another thread calling
        // PgDeadline::set ends this wait within about kWaitSlice.
        const auto until = m_deadline ? std::min(give_up, m_deadline->at()) : give_up;
        if (now >= until) break;
        const auto slice = std::min<std::chrono::steady_clock::duration>(until - now, kWaitSlice);
        pollfd fd{PQsocket(m_conn), events, 0};
        const int timeout_ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
        const int ready = ::poll(&fd, 1, timeout_ms);
        // Any readiness returns, including error or hangup events; the caller's next libpq call
        // reports those.
        if (ready > 0) return {};
        // A signal interrupting poll only restarts the slice, and a zero return means the slice
        // ended, so the loop checks the time again.
        if (ready < 0 && errno != EINTR) break;
    }
    // After closing, m_conn is null, so query and exec_script fail with Io at once instead of
    // reusing a connection left mid-answer.
    close();
    return base::fail(base::ErrorKind::Io, "the review server did not answer in time; the connection was closed");
}

base::Result<PgResult> PgConnection::finish_query() {
    // Until everything is sent, read too: the server may answer early.
    auto give_up = std::chrono::steady_clock::now() + kPgAnswerLimit;
    while (true) {
        // PQflush returns 0 once everything is sent, 1 while data remains, and -1 on failure.
        const int flushed = PQflush(m_conn);
        if (flushed < 0) return std::unexpected(error_of(nullptr, {}));
        if (flushed == 0) break;
        // Waiting for input as well and consuming it lets libpq take in a reply the server sends
        // early, so neither side stalls on a full buffer.
        TRY_STATUS(wait_for_socket(POLLIN | POLLOUT, give_up));
        if (PQconsumeInput(m_conn) == 0) return std::unexpected(error_of(nullptr, {}));
        give_up = std::chrono::steady_clock::now() + kPgAnswerLimit;  // progress
    }
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    auto failed = [](PGresult* result) {
        return PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK;
    };
    // Holds the result to report: the latest one until a failure is kept, then that failure.
    std::unique_ptr<PGresult, Clear> kept;
    while (true) {
        // Once PQisBusy is false, PQgetResult returns without blocking.
        while (PQisBusy(m_conn)) {
            TRY_STATUS(wait_for_socket(POLLIN, give_up));
            if (PQconsumeInput(m_conn) == 0) return std::unexpected(error_of(nullptr, {}));
            give_up = std::chrono::steady_clock::now() + kPgAnswerLimit;  // progress
        }
        // For a script of three statements whose second fails, the first is kept, then replaced by
        // the failed second, which the third cannot replace.
        std::unique_ptr<PGresult, Clear> result(PQgetResult(m_conn));
        // A null result ends the query; every result has to be taken before the connection accepts
        // another command.
        if (!result) break;
        // The first failure is the one to report.
        if (!kept || !failed(kept.get())) kept = std::move(result);
    }
    // No result at all means the connection failed before the server answered.
    if (!kept) return std::unexpected(error_of(nullptr, {}));
    if (failed(kept.get())) return std::unexpected(error_of(kept.get(), {}));
    // release hands ownership to PgResult, so the unique_ptr does not clear it as well.
    return PgResult(kept.release());
}

base::Result<PgResult> PgConnection::query(std::string_view sql, std::span<const PgParam> params) {
    if (!m_conn) return base::fail(base::ErrorKind::Io, "the connection to the review server was closed");
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& param : params) {
        // The pointers refer into params, which outlive the send below.
        values.push_back(param.value.data());
        lengths.push_back(static_cast<int>(param.value.size()));
        // Format 1 sends the bytes raw, as bytea expects; text parameters go as strings and the
        // server infers their types, since no type OIDs are passed.
        formats.push_back(param.binary ? 1 : 0);
    }
    // A string_view need not be terminated, so a copy supplies the C string libpq requires.
    const std::string statement(sql);
    // The final 1 asks for every result column in binary form, which PgResult's accessors decode.
    if (!PQsendQueryParams(m_conn, statement.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                           lengths.data(), formats.data(), 1))
        return std::unexpected(error_of(nullptr, {}));
    return finish_query();
}

base::Result<PgResult> PgConnection::query(std::string_view sql, std::initializer_list<PgParam> params) {
    return query(sql, std::span<const PgParam>(params.begin(), params.size()));
}

// Discards the rows and keeps only success or failure.
base::Status PgConnection::exec(std::string_view sql, std::initializer_list<PgParam> params) {
    TRY(query(sql, params));
    return {};
}

base::Status PgConnection::exec_script(const char* sql) {
    if (!m_conn) return base::fail(base::ErrorKind::Io, "the connection to the review server was closed");
    // PQsendQuery takes no parameters, which allows several semicolon-separated statements;
    // finish_query then reports the first that fails.
    if (!PQsendQuery(m_conn, sql)) return std::unexpected(error_of(nullptr, {}));
    TRY(finish_query());
    return {};
}

int PgConnection::socket() const { return m_conn ? PQsocket(m_conn) : -1; }

base::Result<bool> PgConnection::take_notifications() {
    // PQconsumeInput reads whatever the socket holds without blocking, and the status check
    // catches a connection that the read found closed.
    if (!m_conn || PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) != CONNECTION_OK)
        return std::unexpected(error_of(nullptr, "the connection to the review server was lost"));
    bool any = false;
    // Drains every queued notification; channel and payload are dropped, only the fact that one
    // arrived is returned.
    while (PGnotify* notify = PQnotifies(m_conn)) {
        any = true;
        PQfreemem(notify);
    }
    return any;
}

bool PgConnection::connected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

std::string PgConnection::user() const { return m_conn ? PQuser(m_conn) : ""; }

std::string PgConnection::server() const {
    if (!m_conn) return "(closed)";
    return fmt::format("{}:{}/{}", PQhost(m_conn), PQport(m_conn), PQdb(m_conn));
}

namespace {

// Owns the option array from PQconninfoParse and frees it on scope exit; after a failed parse it
// holds null and frees nothing.
struct ParsedOptions {
    PQconninfoOption* options = nullptr;
    ~ParsedOptions() {
        if (options) PQconninfoFree(options);
    }
    const char* value(std::string_view keyword) const {
        for (auto* o = options; o && o->keyword; ++o)
            if (keyword == o->keyword) return o->val && *o->val ? o->val : nullptr;
        return nullptr;
    }
};

}  // namespace

base::Result<std::string> describe_conninfo(const std::string& conninfo) {
    char* error = nullptr;
    // Parsing fills in no defaults: any option the string omits has a null value, which is why the
    // fallbacks below are applied.
    ParsedOptions parsed{PQconninfoParse(conninfo.c_str(), &error)};
    if (!parsed.options) {
        std::string message = trimmed(error ? error : "cannot read the connection string");
        // libpq allocates the error text, so it is freed once copied.
        if (error) PQfreemem(error);
        return base::fail(base::ErrorKind::Unsupported, "{}", message);
    }
    auto or_default = [](const char* value, const char* fallback) { return value ? value : fallback; };
    // For "host=db dbname=rooms" this gives "@db:5432/rooms", with the user left empty.
    return fmt::format("{}@{}:{}/{}", or_default(parsed.value("user"), ""), or_default(parsed.value("host"), "localhost"),
                       or_default(parsed.value("port"), "5432"), or_default(parsed.value("dbname"), ""));
}

bool conninfo_has_password(const std::string& conninfo) {
    char* error = nullptr;
    ParsedOptions parsed{PQconninfoParse(conninfo.c_str(), &error)};
    // A string that fails to parse leaves options null, so the answer is false.
    if (error) PQfreemem(error);
    return parsed.value("password") != nullptr;
}

}  // namespace persist
