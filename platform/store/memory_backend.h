#pragma once
// A room kept in process memory: the backend of in-memory record sets and of
// rooms that could not be opened. Nothing is written anywhere.
// Thread: any; one mutex guards everything.

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/store/room_backend.h"

namespace persist {

class MemoryBackend final : public RoomBackend {
public:
    std::string description() const override { return "memory"; }
    base::Status ensure_record(const record::RecordDescriptor& descriptor) override;
    base::Result<std::vector<RecordInfo>> records() override;
    base::Status append_changes(std::span<const RecordChanges> batches) override;
    base::Result<LogTail> read_log(const record::RecordId& id, RowId after) override;
    base::Result<std::uint64_t> data_version() override;
    base::Status replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) override;
    base::Status put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) override;
    base::Result<std::optional<crdt::Bytes>> get_blob(std::string_view hash) override;
    base::Result<bool> has_blob(std::string_view hash) override;
    base::Result<BlobList> blob_hashes_after(std::int64_t after) override;

private:
    struct Record {
        RecordInfo info;
        std::map<RowId, crdt::Bytes> rows;
        std::set<crdt::ChangeHash> hashes;
        std::optional<Snapshot> snapshot;
    };
    Record& ensure(const record::RecordId& id);

    std::mutex m_mutex;
    std::map<record::RecordId, Record> m_records;
    std::map<std::string, crdt::Bytes, std::less<>> m_blobs;
    std::vector<std::string> m_blob_order;  // hashes in the order stored
    RowId m_next_row = 1;
    std::uint64_t m_version = 0;
};

}  // namespace persist
