#pragma once
// The second writer: its own record set on the same room file (its own
// SQLite connection and autosave writer, as another window has), following
// the record the window shows and applying typed review actions to it:
// marks, notes, replies, signatures, colour and position changes, deletions
// and page-plan moves, on the window's items as well as its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/store/open_room.h"
#include "platform/store/record_id.h"
#include "tests/monkey/room_ledger.h"

namespace pdf_viewer::monkey {

class InputSource;

class Collaborator {
public:
    static base::Result<Collaborator> open(const std::filesystem::path& room);
    Collaborator(Collaborator&&) noexcept = default;
    Collaborator& operator=(Collaborator&&) noexcept = default;
    ~Collaborator();

    // Pulls the room, switches to `record` and applies one action drawn from
    // `input`. Answers the action's name, or why nothing was applied.
    base::Result<std::string> edit(const record::RecordDescriptor& record, InputSource& input);
    // Writes what is queued and closes the room; the ledger stays.
    void close();

    const RoomLedger& ledger() const { return m_ledger; }
    std::size_t edits() const { return m_edits; }

private:
    explicit Collaborator(persist::OpenedRoom room) : m_room(std::move(room)) {}

    persist::OpenedRoom m_room;
    RoomLedger m_ledger;
    std::uint64_t m_next_id = 1;
    std::size_t m_edits = 0;
};

}  // namespace pdf_viewer::monkey
