#include "platform/store/compaction.h"

#include "platform/store/record_loader.h"

namespace persist {

namespace {

std::int64_t stored_bytes(const LogTail& tail) {
    std::int64_t total = tail.snapshot ? static_cast<std::int64_t>(tail.snapshot->bytes.size()) : 0;
    for (const auto& row : tail.rows) total += static_cast<std::int64_t>(row.bytes.size());
    return total;
}

}  // namespace

base::Result<CompactionResult> compact_record(RoomBackend& backend, const record::RecordId& id) {
    LogTail tail = TRY(backend.read_log(id, 0));
    CompactionResult result;
    result.bytes_before = stored_bytes(tail);
    result.bytes_after = result.bytes_before;
    if (tail.rows.empty()) return result;  // already one snapshot, or empty

    result.rows_folded = static_cast<std::int64_t>(tail.rows.size());
    const RowId covers = tail.last_row;
    // A damaged row stops compaction: folding the readable rows into the
    // snapshot would delete the damaged one for good.
    auto document = TRY(load_record_document(std::move(tail), crdt::Document().actor_id()));
    if (document.pending_remote_changes() > 0)
        return base::fail(base::ErrorKind::Corrupt, "record {} has changes whose dependencies are missing", id.value);
    Snapshot snapshot{covers, document.save()};
    result.bytes_after = static_cast<std::int64_t>(snapshot.bytes.size());
    TRY_STATUS(backend.replace_log_prefix(id, snapshot));
    return result;
}

}  // namespace persist
