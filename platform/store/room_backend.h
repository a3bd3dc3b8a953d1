#pragma once
// The storage under a review room: records, each with an append-only log of
// CRDT changes (optionally compacted into a snapshot), and a table of blobs.
// The SQLite file is the default; the in-memory backend serves screenshot
// runs and rooms that could not be opened. A PostgreSQL backend implements
// the same interface.
//
// Row ids order a record's log: every appended change gets a row id greater
// than every row id visible before it, so a reader that remembers the last
// row id it saw reads only what is new.
//
// Thread: every method may be called from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/crdt/document.h"
#include "platform/store/record_id.h"
#include "platform/store/record_set.h"

namespace persist {

// Whether opening a room may create its file when it is missing.
enum class CreateFile { No, Yes };

using RowId = std::int64_t;

struct RecordInfo {
    record::RecordId id;
    std::string kind;
    std::string key;
    std::int64_t created_unix_ms = 0;
    std::int64_t change_count = 0;   // log rows, not counting a snapshot's contents
    std::int64_t stored_bytes = 0;   // log rows plus the latest snapshot
    std::optional<record::RecordId> related;  // the record it refers to, if any
    std::string relation;                     // how: "marks-up"
};

struct ChangeRow {
    RowId row_id = 0;
    crdt::Bytes bytes;  // one encoded change
};

// A compacted prefix of a record's log: a whole saved document holding every
// change with a row id up to `covers_row`.
struct Snapshot {
    RowId covers_row = 0;
    crdt::Bytes bytes;
};

// What a reader that has seen rows up to some row id still lacks. When a
// compaction removed rows the reader had not seen, the snapshot is included
// and `rows` follow it.
struct LogTail {
    std::optional<Snapshot> snapshot;
    std::vector<ChangeRow> rows;  // ascending row ids
    RowId last_row = 0;           // the greatest row id covered; the next `after`
};

// Blob hashes in the order they were stored, and where the next read starts.
struct BlobList {
    std::vector<std::string> hashes;
    std::int64_t last = 0;  // pass as `after` to read only what is stored later
};

struct RecordChanges {
    record::RecordId record;
    std::vector<crdt::Change> changes;
};

// A log row of any record, as a replicator copies it from room to room. The
// change's dependencies are not read back (its bytes hold them).
struct RoomRow {
    RowId row_id = 0;
    record::RecordId record;
    crdt::Change change;
};

class RoomBackend {
public:
    virtual ~RoomBackend() = default;

    // "sqlite:/path/room.sqlite", "memory": for messages and tools.
    virtual std::string description() const = 0;

    // Creates the record and its relation when missing; an existing record is
    // left as it is.
    virtual base::Status ensure_record(const record::RecordDescriptor& descriptor) = 0;
    virtual base::Result<std::vector<RecordInfo>> records() = 0;

    // Appends changes to the records' logs, all in one transaction. A change
    // whose hash the record already holds is skipped.
    virtual base::Status append_changes(std::span<const RecordChanges> batches) = 0;

    // The record's log after row `after` (0: the whole log), read
    // consistently even while a compaction runs.
    virtual base::Result<LogTail> read_log(const record::RecordId& id, RowId after) = 0;

    // A counter that changes whenever another writer may have changed the
    // room; readers skip reading when it did not change.
    virtual base::Result<std::uint64_t> data_version() = 0;

    // Replaces the record's rows up to `snapshot.covers_row` by the snapshot,
    // atomically. Rows appended after that stay. A snapshot older than the
    // record's current one is dropped.
    virtual base::Status replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) = 0;

    // Housekeeping that must stay off the writer's path (folding SQLite's
    // write-ahead log into the file); called every second or so by the
    // autosave's maintenance thread.
    virtual base::Status maintain() { return {}; }

    // Blobs by lower-case SHA-256 hex. put_blob stores bytes under a hash the
    // caller computed; storing an existing hash again changes nothing.
    virtual base::Status put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) = 0;
    virtual base::Result<std::optional<crdt::Bytes>> get_blob(std::string_view hash) = 0;
    virtual base::Result<bool> has_blob(std::string_view hash) = 0;
    // The hashes stored after position `after` (0: all). Read on the
    // connection that reads logs, so it never waits for a large blob read.
    virtual base::Result<BlobList> blob_hashes_after(std::int64_t after) = 0;

    // Whether a server behind this room is reachable (see RecordSet).
    virtual RoomConnection connection() const { return RoomConnection::Local; }

    // Ends the room's work in the background before the process exits: a
    // team room gives its server one bounded last exchange (a few seconds)
    // and stops its thread. Writes after it stay on this computer. Called by
    // the Autosave once its last write is done, on the thread that releases
    // it, which must hold no lock the UI or the PDF worker needs.
    virtual void finish() {}
};

}  // namespace persist
