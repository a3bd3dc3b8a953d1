#pragma once
// The record set over a room backend: holds the current record's document,
// pulls other writers' rows into it and queues its own changes for the
// autosave writer.
// Thread: UI thread only (the backend and queue are shared with the writer).

#include <cstddef>
#include <memory>

#include "platform/store/record_set.h"
#include "platform/store/blob_store.h"
#include "platform/store/room_backend.h"

namespace persist {

class RoomWatch;
class WriteQueue;

// What a room gives its record set besides the backend, all optional.
struct RoomCompanions {
    std::shared_ptr<RoomWatch> watch;                   // wakes change_fd()
    std::shared_ptr<vdoc::blobstore::BlobStore> blobs;  // refreshed when the room changed
    std::optional<std::string> notice;                  // handed out once by take_notice()
};

class RoomRecordSet final : public RecordSet {
public:
    // `open_error`: why the room the user asked for could not be used; the
    // set then runs on an in-memory backend and reports it as degraded.
    RoomRecordSet(std::shared_ptr<RoomBackend> backend, std::shared_ptr<WriteQueue> queue,
                  std::optional<std::string> open_error, RoomCompanions companions = {});
    // Hands over the last local changes, so none are lost when the owner
    // forgot the final push (written at once if the writer is gone).
    ~RoomRecordSet() override;

    crdt::Document& document() override { return m_document; }
    std::optional<record::RecordId> identity() const override { return m_identity; }
    base::Status switch_to(const record::RecordDescriptor& descriptor) override;
    base::Status pull() override;
    void push() override;
    std::optional<std::string> degraded_reason() const override;
    RoomConnection connection() const override { return m_backend->connection(); }
    std::optional<std::string> take_notice() override;
    int change_fd() const override;
    bool take_room_change() override;

private:
    // Whether the room's data version moved since the last read of the log.
    bool room_moved();

    std::shared_ptr<RoomBackend> m_backend;
    std::shared_ptr<WriteQueue> m_queue;
    std::optional<std::string> m_open_error;
    RoomCompanions m_companions;
    std::optional<std::string> m_read_error;  // the last failed pull or switch
    crdt::Document m_document;
    std::optional<record::RecordId> m_identity;
    RowId m_last_row = 0;                         // the greatest row merged
    std::optional<std::uint64_t> m_seen_version;  // the room's data version at that read
    std::size_t m_pushed = 0;                     // history entries already looked at by push()
    RoomConnection m_told_connection = RoomConnection::Local;  // as last answered by take_room_change
};

}  // namespace persist
