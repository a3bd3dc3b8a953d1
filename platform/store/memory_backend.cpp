/*
 * Implements the room backend in process memory. Each record keeps its rows keyed by row ids from
 * one counter shared by all records, the change hashes it has seen, and at most one snapshot.
 * Blobs are kept by hash, with a list in storage order whose index is the position
 * blob_hashes_after reads from. The version rises with each append_changes call, each applied
 * snapshot and each new blob, and one mutex guards everything.
 */
#include "platform/store/memory_backend.h"

#include <algorithm>
#include <chrono>

namespace persist {

namespace {
std::int64_t now_unix_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

MemoryBackend::Record& MemoryBackend::ensure(const record::RecordId& id) {
    // A record first made here has only its id and creation time; kind and key stay empty until
    // ensure_record fills them.
    auto [it, inserted] = m_records.try_emplace(id);
    if (inserted) {
        it->second.info.id = id;
        it->second.info.created_unix_ms = now_unix_ms();
    }
    return it->second;
}

base::Status MemoryBackend::ensure_record(const record::RecordDescriptor& descriptor) {
    std::lock_guard lock(m_mutex);
    auto [it, inserted] = m_records.try_emplace(descriptor.id);
    if (inserted) {
        it->second.info = RecordInfo{descriptor.id, descriptor.kind, descriptor.key, now_unix_ms(), 0, 0, std::nullopt, {}};
        // related is copied only together with a non-empty relation, so a new record gets both or
        // neither.
        if (!descriptor.relation.empty()) {
            it->second.info.related = descriptor.related;
            it->second.info.relation = descriptor.relation;
        }
    } else if (it->second.info.kind.empty()) {
        // Created earlier by an append without a descriptor.
        it->second.info.kind = descriptor.kind;
        it->second.info.key = descriptor.key;
    }
    return {};
}

base::Result<std::vector<RecordInfo>> MemoryBackend::records() {
    std::lock_guard lock(m_mutex);
    std::vector<RecordInfo> result;
    for (const auto& [id, rec] : m_records) {
        RecordInfo info = rec.info;
        info.change_count = static_cast<std::int64_t>(rec.rows.size());
        info.stored_bytes = rec.snapshot ? static_cast<std::int64_t>(rec.snapshot->bytes.size()) : 0;
        for (const auto& [row, bytes] : rec.rows) info.stored_bytes += static_cast<std::int64_t>(bytes.size());
        result.push_back(std::move(info));
    }
    return result;
}

base::Status MemoryBackend::append_changes(std::span<const RecordChanges> batches) {
    std::lock_guard lock(m_mutex);
    for (const auto& batch : batches) {
        Record& rec = ensure(batch.record);
        for (const auto& change : batch.changes) {
            // A change whose hash the record already holds is skipped, so pushing the same change
            // twice adds one row.
            if (!rec.hashes.insert(change.hash).second) continue;
            rec.rows.emplace(m_next_row++, change.bytes);
        }
    }
    ++m_version;
    return {};
}

base::Result<LogTail> MemoryBackend::read_log(const record::RecordId& id, RowId after) {
    std::lock_guard lock(m_mutex);
    LogTail tail;
    tail.last_row = after;
    auto it = m_records.find(id);
    if (it == m_records.end()) return tail;
    const Record& rec = it->second;
    RowId from = after;
    // A snapshot is returned only when it covers rows past `after`, and the rows then start after
    // it. Example: snapshot covering row 5, rows 6 and 9, after 3: snapshot, rows 6 and 9,
    // last_row 9. With after 7: no snapshot, only row 9.
    if (rec.snapshot && rec.snapshot->covers_row > after) {
        tail.snapshot = rec.snapshot;
        from = rec.snapshot->covers_row;
        tail.last_row = from;
    }
    for (auto row = rec.rows.upper_bound(from); row != rec.rows.end(); ++row) {
        tail.rows.push_back(ChangeRow{row->first, row->second});
        tail.last_row = row->first;
    }
    return tail;
}

base::Result<std::uint64_t> MemoryBackend::data_version() {
    std::lock_guard lock(m_mutex);
    return m_version;
}

base::Status MemoryBackend::replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) {
    std::lock_guard lock(m_mutex);
    Record& rec = ensure(id);
    // A snapshot covering the same or fewer rows than the stored one is ignored, so it never
    // brings back folded rows; rows up to covers_row are dropped and later ones stay.
    if (rec.snapshot && rec.snapshot->covers_row >= snapshot.covers_row) return {};
    rec.rows.erase(rec.rows.begin(), rec.rows.upper_bound(snapshot.covers_row));
    rec.snapshot = snapshot;
    ++m_version;
    return {};
}

base::Status MemoryBackend::put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    if (m_blobs.find(hash) != m_blobs.end()) return {};
    m_blobs.emplace(std::string(hash), crdt::Bytes(bytes.begin(), bytes.end()));
    m_blob_order.emplace_back(hash);
    ++m_version;
    return {};
}

base::Result<std::optional<crdt::Bytes>> MemoryBackend::get_blob(std::string_view hash) {
    std::lock_guard lock(m_mutex);
    auto it = m_blobs.find(hash);
    if (it == m_blobs.end()) return std::optional<crdt::Bytes>{};
    return std::optional<crdt::Bytes>{it->second};
}

base::Result<bool> MemoryBackend::has_blob(std::string_view hash) {
    std::lock_guard lock(m_mutex);
    return m_blobs.find(hash) != m_blobs.end();
}

base::Result<BlobList> MemoryBackend::blob_hashes_after(std::int64_t after) {
    std::lock_guard lock(m_mutex);
    BlobList list;
    // A negative position reads from the start, and last never falls below `after`. Example: three
    // blobs stored, after 1: the second and third hashes, last 3.
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(after, 0));
    for (std::size_t i = from; i < m_blob_order.size(); ++i) list.hashes.push_back(m_blob_order[i]);
    list.last = static_cast<std::int64_t>(std::max(from, m_blob_order.size()));
    return list;
}

}  // namespace persist
