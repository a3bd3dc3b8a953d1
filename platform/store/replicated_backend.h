#pragma once
// A team room as the window sees it: the local SQLite copy, which every read
// and write goes to, and the replicator that keeps the copy in step with the
// server. Writes wake the replicator, so they reach the server at once.
// Thread: any (as the local backend).

#include <memory>

#include "platform/store/replicator.h"
#include "platform/store/sqlite_backend.h"

namespace persist {

class ReplicatedBackend final : public RoomBackend {
public:
    ReplicatedBackend(std::shared_ptr<SqliteBackend> local, std::unique_ptr<Replicator> replicator,
                      std::string server_description);

    std::string description() const override;
    base::Status ensure_record(const record::RecordDescriptor& descriptor) override;
    base::Result<std::vector<RecordInfo>> records() override { return m_local->records(); }
    base::Status append_changes(std::span<const RecordChanges> batches) override;
    base::Result<LogTail> read_log(const record::RecordId& id, RowId after) override {
        return m_local->read_log(id, after);
    }
    base::Result<std::uint64_t> data_version() override { return m_local->data_version(); }
    base::Status replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) override {
        return m_local->replace_log_prefix(id, snapshot);
    }
    base::Status maintain() override { return m_local->maintain(); }
    base::Status put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) override;
    base::Result<std::optional<crdt::Bytes>> get_blob(std::string_view hash) override { return m_local->get_blob(hash); }
    base::Result<bool> has_blob(std::string_view hash) override { return m_local->has_blob(hash); }
    base::Result<BlobList> blob_hashes_after(std::int64_t after) override { return m_local->blob_hashes_after(after); }
    RoomConnection connection() const override { return m_replicator->connection(); }
    void finish() override { m_replicator->stop(); }

private:
    std::shared_ptr<SqliteBackend> m_local;
    std::unique_ptr<Replicator> m_replicator;
    std::string m_server;
};

}  // namespace persist
