#include "platform/store/pg_connection.h"

#include <libpq-fe.h>

#include <cstring>
#include <utility>

#include <spdlog/spdlog.h>

namespace persist {

namespace {

constexpr const char* kInsufficientPrivilege = "42501";
constexpr const char* kUniqueViolation = "23505";

// Defaults that a connection string may override: the server's answer is
// awaited for a bounded time, and a link that went silent is noticed.
constexpr const char* kDefaultKeywords[] = {"connect_timeout", "keepalives_idle", "keepalives_interval",
                                            "keepalives_count", "application_name"};
constexpr const char* kDefaultValues[] = {"5", "10", "3", "3", "pdf-viewer"};

std::uint64_t from_big_endian(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Server notices ("… does not exist, skipping") are of no interest to users.
void log_notice(void*, const char* message) { spdlog::debug("review server: {}", message); }

std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

PgResult::~PgResult() {
    if (m_result) PQclear(m_result);
}

PgResult::PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}

int PgResult::rows() const { return PQntuples(m_result); }

bool PgResult::is_null(int row, int column) const { return PQgetisnull(m_result, row, column) == 1; }

std::string PgResult::text(int row, int column) const {
    return std::string(PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}

std::int64_t PgResult::integer(int row, int column) const {
    if (is_null(row, column) || PQgetlength(m_result, row, column) != 8) return 0;
    return static_cast<std::int64_t>(from_big_endian(PQgetvalue(m_result, row, column)));
}

std::vector<std::uint8_t> PgResult::bytes(int row, int column) const {
    const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(m_result, row, column));
    return std::vector<std::uint8_t>(data, data + PQgetlength(m_result, row, column));
}

base::Result<PgConnection> PgConnection::open(const std::string& conninfo) {
    std::vector<const char*> keywords(std::begin(kDefaultKeywords), std::end(kDefaultKeywords));
    std::vector<const char*> values(std::begin(kDefaultValues), std::end(kDefaultValues));
    keywords.push_back("dbname");  // expanded: the string's own settings win over the defaults
    values.push_back(conninfo.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!conn) return base::fail(base::ErrorKind::Io, "out of memory connecting to the review server");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(conn));
        const bool refused = message.find("authentication") != std::string::npos ||
                             message.find("password") != std::string::npos ||
                             message.find("does not exist") != std::string::npos ||
                             message.find("pg_hba.conf") != std::string::npos;
        PQfinish(conn);
        return base::fail(refused ? base::ErrorKind::Refused : base::ErrorKind::Io, "{}", message);
    }
    PQsetNoticeProcessor(conn, log_notice, nullptr);
    return PgConnection(conn);
}

PgConnection::~PgConnection() {
    if (m_conn) PQfinish(m_conn);
}

PgConnection::PgConnection(PgConnection&& other) noexcept : m_conn(std::exchange(other.m_conn, nullptr)) {}

base::Error PgConnection::error_of(pg_result* result, std::string_view what) const {
    std::string message = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    if (message.starts_with("ERROR:  ")) message.erase(0, 8);
    base::ErrorKind kind = base::ErrorKind::Failed;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (PQstatus(m_conn) != CONNECTION_OK) {
        kind = base::ErrorKind::Io;
        if (message.empty()) message = "the connection to the review server was lost";
    } else if (state && std::strcmp(state, kInsufficientPrivilege) == 0) {
        kind = base::ErrorKind::Refused;
    } else if (state && std::strcmp(state, kUniqueViolation) == 0) {
        kind = base::ErrorKind::Busy;
    }
    return base::Error{kind, what.empty() ? message : fmt::format("{}: {}", what, message)};
}

base::Result<PgResult> PgConnection::query(std::string_view sql, std::span<const PgParam> params) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& param : params) {
        values.push_back(param.value.data());
        lengths.push_back(static_cast<int>(param.value.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    const std::string statement(sql);
    PGresult* result = PQexecParams(m_conn, statement.c_str(), static_cast<int>(params.size()), nullptr,
                                    values.data(), lengths.data(), formats.data(), 1);
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        base::Error error = error_of(result, {});
        if (result) PQclear(result);
        return std::unexpected(std::move(error));
    }
    return PgResult(result);
}

base::Result<PgResult> PgConnection::query(std::string_view sql, std::initializer_list<PgParam> params) {
    return query(sql, std::span<const PgParam>(params.begin(), params.size()));
}

base::Status PgConnection::exec(std::string_view sql, std::initializer_list<PgParam> params) {
    TRY(query(sql, params));
    return {};
}

base::Status PgConnection::exec_script(const char* sql) {
    PGresult* result = PQexec(m_conn, sql);
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        base::Error error = error_of(result, {});
        if (result) PQclear(result);
        return std::unexpected(std::move(error));
    }
    PQclear(result);
    return {};
}

int PgConnection::socket() const { return m_conn ? PQsocket(m_conn) : -1; }

base::Result<bool> PgConnection::take_notifications() {
    if (PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) != CONNECTION_OK)
        return std::unexpected(error_of(nullptr, "the connection to the review server was lost"));
    bool any = false;
    while (PGnotify* notify = PQnotifies(m_conn)) {
        any = true;
        PQfreemem(notify);
    }
    return any;
}

bool PgConnection::connected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

std::string PgConnection::user() const { return PQuser(m_conn); }

std::string PgConnection::server() const {
    return fmt::format("{}:{}/{}", PQhost(m_conn), PQport(m_conn), PQdb(m_conn));
}

namespace {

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
    ParsedOptions parsed{PQconninfoParse(conninfo.c_str(), &error)};
    if (!parsed.options) {
        std::string message = trimmed(error ? error : "cannot read the connection string");
        if (error) PQfreemem(error);
        return base::fail(base::ErrorKind::Unsupported, "{}", message);
    }
    auto or_default = [](const char* value, const char* fallback) { return value ? value : fallback; };
    return fmt::format("{}@{}:{}/{}", or_default(parsed.value("user"), ""), or_default(parsed.value("host"), "localhost"),
                       or_default(parsed.value("port"), "5432"), or_default(parsed.value("dbname"), ""));
}

bool conninfo_has_password(const std::string& conninfo) {
    char* error = nullptr;
    ParsedOptions parsed{PQconninfoParse(conninfo.c_str(), &error)};
    if (error) PQfreemem(error);
    return parsed.value("password") != nullptr;
}

}  // namespace persist
