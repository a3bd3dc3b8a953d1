/*
 * Stores one room's records, relations, change logs and blobs in the pdf_viewer tables of a
 * PostgreSQL server, and filters every statement by the room name held in m_room. open connects,
 * prepares the schema, checks membership and reads the layout revision before any other method can
 * run. All later methods share that one connection under m_mutex. Change batches become array
 * literals, so one INSERT with unnest writes them all inside a transaction that holds an advisory
 * lock keyed by a hash of the room. Readers page through rows by row id, and listen, socket and
 * take_notifications let a host wait for the server's announcements instead of polling.
 */
#include "platform/store/postgres_backend.h"

#include <chrono>

#include "platform/store/pg_schema.h"

namespace persist {

namespace {

// Wall-clock milliseconds since the Unix epoch, stored in the created column of records and blobs;
// the value goes backwards if the system clock is set back.
std::int64_t now_unix_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Array literals for unnest(): one round trip inserts a whole batch.
std::string array_text(std::string_view text) {
    // Wraps the text in double quotes and puts a backslash before each quote and backslash, as an
    // array element needs: a"b becomes "a\"b" with the quotes included. Without the quotes, a
    // comma or brace in a record id would split or end the element.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Encodes bytes as a quoted bytea hex element. The literal yields the characters "\\x, and the
// array parser removes one backslash, which leaves \x for bytea's hex input; bytes {0xab, 0x01}
// give "\\xab01". The reserve covers two digits per byte plus the quotes and prefix.
std::string hex_element(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\"\\\\x";
    out.reserve(bytes.size() * 2 + 6);
    for (std::uint8_t b : bytes) {
        // The high nibble comes first, then the low one, so each byte becomes exactly two
        // lowercase digits.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out + "\"";
}

// Collects elements into a brace-delimited literal with commas only between elements: add("1")
// then add("2") gives {1,2}. With no element added, text stays "{" and done() returns {}.
struct ArrayBuilder {
    std::string text = "{";
    void add(const std::string& element) {
        if (text.size() > 1) text.push_back(',');
        text += element;
    }
    std::string done() const { return text + "}"; }
};

// Maps a room name to the signed 64-bit key of pg_advisory_xact_lock, the same in every process
// for the same name; two rooms whose keys collide simply share one lock.
std::int64_t room_lock_key(std::string_view room) {
    // FNV-1a in unsigned arithmetic, where overflow wraps by definition; the
    // lock takes the same 64 bits as a signed key.
    std::uint64_t key = 14695981039346656037ull;
    for (char c : room) key = (key ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::int64_t>(key);
}

}  // namespace

// m_server is read once from the connection, so description() returns a stored string without
// touching the connection or the mutex.
PostgresBackend::PostgresBackend(PgConnection db, std::string room, bool server_numbers_rows)
    : m_db(std::move(db)),
      m_room(std::move(room)),
      m_server(m_db.server()),
      m_server_numbers_rows(server_numbers_rows) {}

base::Result<std::shared_ptr<PostgresBackend>> PostgresBackend::open(const std::string& conninfo, std::string room,
                                                                      std::shared_ptr<const PgDeadline> deadline) {
    auto db = TRY(PgConnection::open(conninfo, std::move(deadline)));
    // The schema is created or migrated before membership is checked, because check_room_access
    // reads the schema's tables.
    TRY_STATUS(ensure_pg_schema(db));
    TRY_STATUS(check_room_access(db, room));
    // Read after ensure_pg_schema, so a layout it just migrated to revision 2 or later counts; an
    // older layout makes put_blob take the room's lock around its insert.
    const bool server_numbers_rows = TRY(pg_schema_revision(db)) >= kPgRevisionServerRowIds;
    // Built with new rather than make_shared because the constructor is private.
    return std::shared_ptr<PostgresBackend>(new PostgresBackend(std::move(db), std::move(room), server_numbers_rows));
}

std::string PostgresBackend::description() const { return fmt::format("postgresql://{} room {}", m_server, m_room); }

// The caller must hold m_mutex, since BEGIN, the lock, body and COMMIT must run on the one
// connection with no other statement in between.
base::Status PostgresBackend::in_room_write(const std::function<base::Status()>& body) {
    TRY_STATUS(m_db.exec("BEGIN"));
    auto status = [&]() -> base::Status {
        // Waits for any other writer to the same room. The server releases this lock at COMMIT or
        // ROLLBACK, so it never outlives this call's transaction.
        TRY_STATUS(m_db.exec("SELECT pg_advisory_xact_lock($1)", {PgParam::integer(room_lock_key(m_room))}));
        return body();
    }();
    // A failing COMMIT also turns status into an error, so the ROLLBACK below runs for it as well.
    if (status) status = m_db.exec("COMMIT");
    // Skipped when the connection dropped, because the server ends that transaction itself. A
    // failed rollback is ignored, so the caller sees the original error.
    if (!status && m_db.connected()) (void)m_db.exec("ROLLBACK");
    return status;
}

base::Status PostgresBackend::ensure_record(const record::RecordDescriptor& descriptor) {
    std::lock_guard lock(m_mutex);
    // ON CONFLICT DO NOTHING makes a repeated call a no-op that keeps the first created time. The
    // two inserts share no transaction, so a failed relation insert leaves the record row in
    // place.
    TRY_STATUS(m_db.exec("INSERT INTO pdf_viewer.records (room, identity, kind, key, created) VALUES ($1, $2, $3, $4, $5) "
                         "ON CONFLICT DO NOTHING",
                         {PgParam::text(m_room), PgParam::text(descriptor.id.value), PgParam::text(descriptor.kind),
                          PgParam::text(descriptor.key), PgParam::integer(now_unix_ms())}));
    // A record with no related id or no relation name gets no relation row.
    if (!descriptor.related || descriptor.relation.empty()) return {};
    return m_db.exec("INSERT INTO pdf_viewer.relations (room, from_record, relation, to_record) VALUES ($1, $2, $3, $4) "
                     "ON CONFLICT DO NOTHING",
                     {PgParam::text(m_room), PgParam::text(descriptor.id.value), PgParam::text(descriptor.relation),
                      PgParam::text(descriptor.related->value)});
}

base::Result<std::vector<RecordInfo>> PostgresBackend::records() {
    std::lock_guard lock(m_mutex);
    // ids unites described records with records that only have changes, so a record that was never
    // described is still listed, with empty kind and key and created 0. Ordering by created, then
    // identity, puts such records first.
    auto rows = TRY(m_db.query(R"sql(
        WITH ids AS (SELECT identity FROM pdf_viewer.records WHERE room = $1
                     UNION SELECT DISTINCT record FROM pdf_viewer.changes WHERE room = $1)
        SELECT ids.identity, coalesce(r.kind, ''), coalesce(r.key, ''), coalesce(r.created, 0),
          (SELECT count(*) FROM pdf_viewer.changes c WHERE c.room = $1 AND c.record = ids.identity),
          (SELECT coalesce(sum(octet_length(c.bytes)), 0)::bigint FROM pdf_viewer.changes c
            WHERE c.room = $1 AND c.record = ids.identity),
          (SELECT l.relation FROM pdf_viewer.relations l WHERE l.room = $1 AND l.from_record = ids.identity LIMIT 1),
          (SELECT l.to_record FROM pdf_viewer.relations l WHERE l.room = $1 AND l.from_record = ids.identity LIMIT 1)
        FROM ids LEFT JOIN pdf_viewer.records r ON r.room = $1 AND r.identity = ids.identity
        ORDER BY 4, 1)sql",
                               {PgParam::text(m_room)}));
    std::vector<RecordInfo> result;
    for (int i = 0; i < rows.rows(); ++i) {
        RecordInfo info{record::RecordId{rows.text(i, 0)}, rows.text(i, 1), rows.text(i, 2), rows.integer(i, 3),
                        rows.integer(i, 4), rows.integer(i, 5), std::nullopt, {}};
        // A NULL relation means the record has none, which leaves info.relation and info.related
        // as constructed.
        if (!rows.is_null(i, 6)) {
            info.relation = rows.text(i, 6);
            info.related = record::RecordId{rows.text(i, 7)};
        }
        result.push_back(std::move(info));
    }
    return result;
}

base::Status PostgresBackend::append_changes(std::span<const RecordChanges> batches) {
    // The literals are built before m_mutex is taken, so encoding a large batch does not hold up
    // other users of the connection. Each change adds one element to each of the five arrays,
    // which keeps them the same length, so unnest lines them up row by row.
    ArrayBuilder records, hashes, actors, seqs, bytes;
    for (const auto& batch : batches) {
        for (const auto& change : batch.changes) {
            records.add(array_text(batch.record.value));
            hashes.add(hex_element(change.hash));
            actors.add(hex_element(change.actor));
            seqs.add(std::to_string(change.seq));
            bytes.add(hex_element(change.bytes));
        }
    }
    // Only "{" means no batch held a change; returning here avoids an empty transaction and lock.
    if (records.text.size() == 1) return {};
    std::lock_guard lock(m_mutex);
    // Unlike put_blob, this takes the room's lock on every layout.
    return in_room_write([&] {
        // Rows that conflict with stored ones are skipped instead of failing the whole batch.
        return m_db.exec(R"sql(
            INSERT INTO pdf_viewer.changes (room, record, hash, actor, seq, bytes)
            SELECT $1, * FROM unnest($2::text[], $3::bytea[], $4::bytea[], $5::bigint[], $6::bytea[])
            ON CONFLICT DO NOTHING)sql",
                         {PgParam::text(m_room), PgParam::text(records.done()), PgParam::text(hashes.done()),
                          PgParam::text(actors.done()), PgParam::text(seqs.done()), PgParam::text(bytes.done())});
    });
}

base::Result<LogTail> PostgresBackend::read_log(const record::RecordId& id, RowId after) {
    std::lock_guard lock(m_mutex);
    auto rows = TRY(m_db.query("SELECT row_id, bytes FROM pdf_viewer.changes WHERE room = $1 AND record = $2 AND row_id > $3 "
                               "ORDER BY row_id",
                               {PgParam::text(m_room), PgParam::text(id.value), PgParam::integer(after)}));
    // last_row starts at after, so an empty read returns the caller's position unchanged: after 40
    // with no newer rows gives 40.
    LogTail tail;
    tail.last_row = after;
    for (int i = 0; i < rows.rows(); ++i) {
        tail.rows.push_back(ChangeRow{rows.integer(i, 0), rows.bytes(i, 1)});
        tail.last_row = tail.rows.back().row_id;
    }
    return tail;
}

base::Result<RowId> PostgresBackend::last_row() {
    std::lock_guard lock(m_mutex);
    auto rows = TRY(m_db.query("SELECT coalesce(max(row_id), 0) FROM pdf_viewer.changes WHERE room = $1",
                               {PgParam::text(m_room)}));
    // coalesce turns a room with no changes into 0.
    return rows.integer(0, 0);
}

base::Result<std::int64_t> PostgresBackend::last_blob_row() {
    std::lock_guard lock(m_mutex);
    auto rows = TRY(m_db.query("SELECT coalesce(max(row_id), 0) FROM pdf_viewer.blobs WHERE room = $1",
                               {PgParam::text(m_room)}));
    return rows.integer(0, 0);
}

base::Result<std::vector<RoomRow>> PostgresBackend::rows_after(RowId after, RowId up_to, std::size_t limit) {
    std::lock_guard lock(m_mutex);
    // The bounds are exclusive below and inclusive above, so passing the last returned row id as
    // the next after continues with no gap or repeat.
    auto rows = TRY(m_db.query("SELECT row_id, record, hash, actor, seq, bytes FROM pdf_viewer.changes "
                               "WHERE room = $1 AND row_id > $2 AND row_id <= $3 ORDER BY row_id LIMIT $4",
                               {PgParam::text(m_room), PgParam::integer(after), PgParam::integer(up_to),
                                PgParam::integer(static_cast<std::int64_t>(limit))}));
    std::vector<RoomRow> result;
    result.reserve(static_cast<std::size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        RoomRow row{rows.integer(i, 0), record::RecordId{rows.text(i, 1)}, {}};
        const auto hash = rows.bytes(i, 2);
        // The hash is copied only when its length matches the fixed-size field; a stored hash of
        // another length leaves row.change.hash as constructed.
        if (hash.size() == row.change.hash.size()) std::copy(hash.begin(), hash.end(), row.change.hash.begin());
        row.change.actor = rows.bytes(i, 3);
        row.change.seq = static_cast<std::uint64_t>(rows.integer(i, 4));
        row.change.bytes = rows.bytes(i, 5);
        result.push_back(std::move(row));
    }
    return result;
}

base::Result<std::uint64_t> PostgresBackend::data_version() {
    std::lock_guard lock(m_mutex);
    // The sum of both tables' greatest row ids: changes up to 10 and blobs up to 3 give 13.
    // Comparing two readings shows whether either table gained a row.
    auto rows = TRY(m_db.query("SELECT (SELECT coalesce(max(row_id), 0) FROM pdf_viewer.changes WHERE room = $1) + "
                               "(SELECT coalesce(max(row_id), 0) FROM pdf_viewer.blobs WHERE room = $1)",
                               {PgParam::text(m_room)}));
    return static_cast<std::uint64_t>(rows.integer(0, 0));
}

base::Status PostgresBackend::replace_log_prefix(const record::RecordId&, const Snapshot&) {
    // Refuses every call, whatever the record or snapshot, so nothing here ever deletes a change
    // row.
    return base::fail(base::ErrorKind::Refused, "a team room keeps every change; compact a room file instead");
}

base::Status PostgresBackend::put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) {
    // Checked before the mutex and any server call. Sizes are shifted down to whole MiB, so a 65.5
    // MiB blob is reported as 65.
    if (static_cast<std::int64_t>(bytes.size()) > kMaxBlobBytes)
        return base::fail(base::ErrorKind::Refused, "the blob is {} MiB; a team room keeps blobs up to {} MiB",
                          bytes.size() >> 20, kMaxBlobBytes >> 20);
    std::lock_guard lock(m_mutex);
    // Runs while the m_mutex taken above is held, which in_room_write needs.
    auto insert = [&] {
        return m_db.exec("INSERT INTO pdf_viewer.blobs (room, hash, bytes, created) VALUES ($1, $2, $3, $4) "
                         "ON CONFLICT DO NOTHING",
                         {PgParam::text(m_room), PgParam::text(hash), PgParam::bytes(bytes),
                          PgParam::integer(now_unix_ms())});
    };
    // One statement, no lock taken before it: the upload comes first, and
    // the server holds the room's lock only from numbering the row to the
    // commit right after. An older layout numbers rows in any order unless
    // every writer holds the lock, upload included.
    if (m_server_numbers_rows) return insert();
    return in_room_write(insert);
}

base::Result<std::optional<crdt::Bytes>> PostgresBackend::get_blob(std::string_view hash) {
    std::lock_guard lock(m_mutex);
    auto rows = TRY(m_db.query("SELECT bytes FROM pdf_viewer.blobs WHERE room = $1 AND hash = $2",
                               {PgParam::text(m_room), PgParam::text(hash)}));
    // A missing blob is a success with no value, unlike a failed query.
    if (rows.rows() == 0) return std::optional<crdt::Bytes>{};
    return std::optional<crdt::Bytes>{rows.bytes(0, 0)};
}

base::Result<bool> PostgresBackend::has_blob(std::string_view hash) {
    std::lock_guard lock(m_mutex);
    auto rows = TRY(m_db.query("SELECT 1 FROM pdf_viewer.blobs WHERE room = $1 AND hash = $2",
                               {PgParam::text(m_room), PgParam::text(hash)}));
    return rows.rows() > 0;
}

base::Result<BlobList> PostgresBackend::blob_hashes_after(std::int64_t after) {
    std::lock_guard lock(m_mutex);
    auto rows = TRY(m_db.query("SELECT row_id, hash FROM pdf_viewer.blobs WHERE room = $1 AND row_id > $2 ORDER BY row_id",
                               {PgParam::text(m_room), PgParam::integer(after)}));
    BlobList list;
    // As in read_log, last stays at after when no newer blob exists.
    list.last = after;
    for (int i = 0; i < rows.rows(); ++i) {
        list.last = rows.integer(i, 0);
        list.hashes.push_back(rows.text(i, 1));
    }
    return list;
}

base::Status PostgresBackend::listen() {
    std::lock_guard lock(m_mutex);
    // The room's secret channel, or on an older layout the one named after
    // the room; none (for a role that is no member) leaves the fallback poll.
    auto channel = TRY(m_db.query("SELECT CASE WHEN to_regclass('pdf_viewer.channels') IS NULL THEN $2 "
                                  "ELSE (SELECT channel FROM pdf_viewer.channels WHERE room = $1) END",
                                  {PgParam::text(m_room), PgParam::text(legacy_room_channel(m_room))}));
    if (channel.is_null(0, 0)) return {};
    // Double quotes make LISTEN take the channel name as a quoted identifier, so its case is kept.
    return m_db.exec_script(fmt::format("LISTEN \"{}\"", channel.text(0, 0)).c_str());
}

int PostgresBackend::socket() const {
    // m_mutex is mutable so that this const method can lock it while it reads from the connection.
    std::lock_guard lock(m_mutex);
    return m_db.socket();
}

base::Result<bool> PostgresBackend::take_notifications() {
    std::lock_guard lock(m_mutex);
    return m_db.take_notifications();
}

}  // namespace persist
