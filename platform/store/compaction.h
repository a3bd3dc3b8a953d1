#pragma once
// Compaction: rewrites a record's log as one saved snapshot plus the rows
// appended after it. Safe while other processes write: the snapshot covers
// only the rows read, and rows appended meanwhile stay in the log.
// Thread: any (the backend is thread-safe).

#include <cstdint>

#include "platform/base/result.h"
#include "platform/store/room_backend.h"

namespace persist {

struct CompactionResult {
    std::int64_t rows_folded = 0;     // change rows now held by the snapshot
    std::int64_t bytes_before = 0;    // the record's stored bytes before and after
    std::int64_t bytes_after = 0;
};

// Fails (changing nothing) when the record's log does not decode.
base::Result<CompactionResult> compact_record(RoomBackend& backend, const record::RecordId& id);

}  // namespace persist
