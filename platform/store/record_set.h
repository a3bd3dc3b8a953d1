#pragma once
// The records the toolkit works with: the room's records, or an in-memory set
// for screenshot runs. The set holds the one shared document the application
// reads and writes, which is the document of the current record.
// Thread: UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/crdt/document.h"
#include "platform/store/record_id.h"

namespace persist {

// How the record set reaches its room.
enum class RoomConnection {
    Local,    // a room on this computer (or in memory): always reachable
    Online,   // a team room on a server, connected; changes flow both ways
    Offline,  // a team room whose server is unreachable: changes are kept in
              // the local copy and sent when the server is back
};

class RecordSet {
public:
    virtual ~RecordSet() = default;

    // A set that keeps everything in memory and persists nothing.
    static std::unique_ptr<RecordSet> in_memory();

    // The shared document: the current record's document, or an empty
    // document before any record was chosen. The reference stays valid until
    // the next switch_to.
    virtual crdt::Document& document() = 0;

    // Which record the shared document holds now (none before the first switch).
    virtual std::optional<record::RecordId> identity() const = 0;

    // Makes `id` the current record, creating it (with its kind, key and a
    // relation such as "marks-up" to `related`) when the room does not have it
    // yet. On failure the current document stays as it was.
    virtual base::Status switch_to(const record::RecordDescriptor& descriptor) = 0;

    // Merges changes other writers appended to the current record since the
    // last pull. Cheap when there are none. Called at the start of each frame.
    virtual base::Status pull() = 0;

    // Hands the changes committed locally since the last push to the room's
    // autosave writer, which persists them off this thread. Cheap when there
    // are none. Called at the end of each frame and before exit.
    virtual void push() = 0;

    // The error that put this set in memory-only mode (the room could not be
    // opened or written), for the status line; none while all is well.
    virtual std::optional<std::string> degraded_reason() const = 0;

    // Whether the room's server is reachable; Local for rooms without one.
    // A window shows that the room is offline for as long as this answers Offline.
    virtual RoomConnection connection() const { return RoomConnection::Local; }

    // A message about something the room did on its own that the user should
    // read once, such as repairing a damaged room file; none afterwards.
    virtual std::optional<std::string> take_notice() { return std::nullopt; }

    // A file descriptor that becomes readable when the room may have changed
    // under this set: another process wrote to it, or connection() changed.
    // -1 when the set cannot tell (in memory). The host watches it with its
    // main loop, so an idle window wakes without polling; the set owns it.
    virtual int change_fd() const { return -1; }

    // Called by the host when change_fd() is readable: consumes the wake and
    // answers whether a frame should run (the room holds changes this set has
    // not pulled, or connection() changed since the last answer). Cheap.
    virtual bool take_room_change() { return false; }
};

}  // namespace persist

namespace record {

// The record whose document the set's shared document is now.
inline std::optional<RecordId> identity(const persist::RecordSet& records) { return records.identity(); }

}  // namespace record
