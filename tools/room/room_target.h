#pragma once
// Which room a `pdf-viewer-room` command works on: a room file (a path or
// sqlite:PATH) or a team room (postgresql://…), named by --room, else by
// KESA_ROOM_URL, else the viewer's room for the workspace.
// Thread: main only.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/store/open_room.h"

namespace pdf_viewer::tools {

struct RoomTarget {
    std::filesystem::path file;         // the room file, or a team room's local copy
    std::optional<std::string> server;  // a team room's connection string
    std::string describe() const;
};

// How long a command waits for a team room's first exchange with its server.
inline constexpr auto kToolSyncLimit = std::chrono::seconds(30);

// Fails for a team URL that carries a password: command lines are visible to
// every user of the machine.
base::Result<RoomTarget> room_target(const std::optional<std::string>& named, const std::string& workspace);

// Opens the target as the viewer does (a team room through its local copy,
// after exchanging with the server when it is reachable). CreateFile::No
// refuses a room file that does not exist.
base::Result<persist::OpenedRoom> open_target(const RoomTarget& target, const std::string& workspace,
                                              persist::CreateFile create);

// The target as a bare room, for copying: a team room is its server.
base::Result<std::shared_ptr<persist::RoomBackend>> open_target_backend(const RoomTarget& target,
                                                                       const std::string& workspace,
                                                                       persist::CreateFile create);

}  // namespace pdf_viewer::tools
