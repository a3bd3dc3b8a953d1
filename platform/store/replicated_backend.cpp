/*
 * Forwards every room call to the local SQLite copy and, after the three writes (records, change
 * batches and blobs), wakes the replicator. A write wakes it only when the local write succeeded,
 * so a failed write starts no sync cycle.
 */
#include "platform/store/replicated_backend.h"

namespace persist {

ReplicatedBackend::ReplicatedBackend(std::shared_ptr<SqliteBackend> local, std::unique_ptr<Replicator> replicator,
                                     std::string server_description)
    : m_local(std::move(local)), m_replicator(std::move(replicator)), m_server(std::move(server_description)) {}

std::string ReplicatedBackend::description() const {
    // The server comes first, with the local copy's own description in parentheses.
    return fmt::format("postgresql://{} (local copy {})", m_server, m_local->description());
}

base::Status ReplicatedBackend::ensure_record(const record::RecordDescriptor& descriptor) {
    TRY_STATUS(m_local->ensure_record(descriptor));
    // wake() only signals the replicator's eventfd, so this call never waits on the network. The
    // cycle runs on the replicator's thread.
    m_replicator->wake();
    return {};
}

base::Status ReplicatedBackend::append_changes(std::span<const RecordChanges> batches) {
    TRY_STATUS(m_local->append_changes(batches));
    // A new record written by these changes is exchanged in the same cycle, since pushing rows
    // marks the records as dirty.
    m_replicator->wake();
    return {};
}

base::Status ReplicatedBackend::put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) {
    TRY_STATUS(m_local->put_blob(hash, bytes));
    // The replicator sends this blob before any change, so a change that refers to it never
    // reaches the server ahead of it.
    m_replicator->wake();
    return {};
}

}  // namespace persist
