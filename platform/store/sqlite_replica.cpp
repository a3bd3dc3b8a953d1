// SqliteBackend's part as the local copy of a team room: the replicator's
// cursors and the rows and blobs it copies in and out.

#include "platform/store/sqlite_backend.h"

namespace persist {

namespace {

// A missing key reads as 0. The value is stored as text, and the "0" prefix makes empty or NULL
// text parse as 0 instead of throwing: "" becomes "0", and "42" becomes "042", which is 42.
base::Result<std::int64_t> read_meta_integer(SqliteConnection& db, std::string_view key) {
    auto query = TRY(db.prepare("SELECT value FROM meta WHERE key = ?1"));
    query.bind(1, key);
    if (!TRY(query.step())) return 0;
    return std::stoll("0" + query.column_text(0));
}

base::Status write_meta_integer(SqliteConnection& db, std::string_view key, std::int64_t value) {
    // INSERT OR REPLACE overwrites an existing key; the number is stored as decimal text.
    auto put = TRY(db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)"));
    return put.bind(1, key).bind(2, std::to_string(value)).run();
}

// Reads the first column of the first row. Callers use coalesce(max(...), 0), so an empty table
// still yields one row and gives 0.
base::Result<std::int64_t> largest(SqliteConnection& db, const char* sql) {
    auto query = TRY(db.prepare(sql));
    TRY(query.step());
    return query.column_int(0);
}

}  // namespace

base::Result<std::int64_t> SqliteBackend::meta_integer(std::string_view key) {
    // Takes m_files shared before the connection's mutex, the order every connection user keeps. A
    // plain read does not check for a replaced file.
    std::shared_lock files(m_files);
    std::lock_guard lock(m_replica.mutex);
    return read_meta_integer(m_replica.db, key);
}

base::Status SqliteBackend::set_meta_integer(std::string_view key, std::int64_t value) {
    return write_to(m_replica, [&](SqliteConnection& db) { return write_meta_integer(db, key, value); });
}

base::Result<std::vector<RoomRow>> SqliteBackend::rows_after(RowId after, std::size_t limit) {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_replica.mutex);
    auto query = TRY(m_replica.db.prepare(
        "SELECT row_id, record, hash, actor, seq, bytes FROM changes WHERE row_id > ?1 ORDER BY row_id LIMIT ?2"));
    // Rows come in ascending row_id order, at most `limit` of them. A stored hash whose length
    // differs from the fixed hash array leaves the row's hash at its default.
    query.bind(1, after).bind(2, static_cast<std::int64_t>(limit));
    std::vector<RoomRow> rows;
    while (TRY(query.step())) {
        RoomRow row{query.column_int(0), record::RecordId{query.column_text(1)}, {}};
        const auto hash = query.column_bytes(2);
        if (hash.size() == row.change.hash.size()) std::copy(hash.begin(), hash.end(), row.change.hash.begin());
        row.change.actor = query.column_bytes(3);
        row.change.seq = static_cast<std::uint64_t>(query.column_int(4));
        row.change.bytes = query.column_bytes(5);
        rows.push_back(std::move(row));
    }
    return rows;
}

base::Result<std::vector<record::RecordId>> SqliteBackend::snapshots_after(RowId after) {
    std::shared_lock files(m_files);
    std::lock_guard lock(m_replica.mutex);
    // DISTINCT, because one record can have several snapshots covering rows after `after`.
    auto query = TRY(m_replica.db.prepare("SELECT DISTINCT record FROM snapshots WHERE covers_row > ?1"));
    query.bind(1, after);
    std::vector<record::RecordId> ids;
    while (TRY(query.step())) ids.push_back(record::RecordId{query.column_text(0)});
    return ids;
}

base::Status SqliteBackend::absorb_rows(std::span<const RecordChanges> batches, std::string_view pushed_key,
                                        std::string_view pulled_key, std::int64_t pulled) {
    // Everything below runs in one write transaction on the replica connection, so the cursors and
    // the rows commit or roll back together.
    return write_to(m_replica, [&](SqliteConnection& db) -> base::Status {
        const std::int64_t pushed = TRY(read_meta_integer(db, pushed_key));
        const std::int64_t before = TRY(largest(db, "SELECT coalesce(max(row_id), 0) FROM changes"));
        TRY_STATUS(insert_changes(db, batches));
        // Example: pushed is 10 and the largest row is 10, so nothing local is waiting. Inserting
        // 3 rows raises the largest to 13, and pushed moves to 13. If pushed were 8, rows 9 and 10
        // would still be unsent, and pushed stays 8.
        if (pushed >= before)
            TRY_STATUS(write_meta_integer(db, pushed_key, TRY(largest(db, "SELECT coalesce(max(row_id), 0) FROM changes"))));
        return write_meta_integer(db, pulled_key, pulled);
    });
}

base::Status SqliteBackend::absorb_blob(std::string_view hash, std::span<const std::uint8_t> bytes,
                                        std::string_view pushed_key, std::string_view pulled_key, std::int64_t pulled) {
    return write_to(m_replica, [&](SqliteConnection& db) -> base::Status {
        const std::int64_t pushed = TRY(read_meta_integer(db, pushed_key));
        const std::int64_t before = TRY(largest(db, "SELECT coalesce(max(rowid), 0) FROM blobs"));
        // The caller checked the bytes against the hash: they replace a copy
        // that does not match it.
        auto insert = TRY(db.prepare(
            "INSERT INTO blobs (hash, bytes, size, created) VALUES (?1, ?2, ?3, 0) "
            "ON CONFLICT (hash) DO UPDATE SET bytes = excluded.bytes, size = excluded.size WHERE bytes <> excluded.bytes"));
        // A new hash gets a fresh rowid. A differing copy is overwritten in place and keeps its
        // rowid, and identical bytes change nothing.
        TRY_STATUS(insert.bind(1, hash).bind(2, bytes).bind(3, static_cast<std::int64_t>(bytes.size())).run());
        // The same rule as for rows, using the blobs table's largest rowid.
        if (pushed >= before)
            TRY_STATUS(write_meta_integer(db, pushed_key, TRY(largest(db, "SELECT coalesce(max(rowid), 0) FROM blobs"))));
        return write_meta_integer(db, pulled_key, pulled);
    });
}

}  // namespace persist
