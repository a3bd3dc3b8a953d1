#pragma once
// Opening the application's review room. The room is a SQLite file at
// $XDG_DATA_HOME/pdf-viewer/rooms/<workspace>.sqlite (XDG_DATA_HOME defaults
// to ~/.local/share), or the one named by KESA_ROOM_URL=sqlite:PATH, or a
// team room on the PostgreSQL server named by KESA_ROOM_URL=postgresql://…
// (a libpq connection string; the password comes from ~/.pgpass, PGPASSWORD
// or a service file), worked on through a local copy under
// rooms/team/ that keeps the room usable while the server is unreachable.
// Thread: UI thread, once at start-up.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/store/autosave.h"
#include "platform/store/blob_store.h"
#include "platform/store/record_set.h"
#include "platform/store/room_backend.h"

namespace persist {

inline constexpr std::string_view kRoomUrlVariable = "KESA_ROOM_URL";
inline constexpr std::string_view kNilWorkspace = "00000000-0000-0000-0000-000000000000";

// Members are released in reverse order: the records first (their last
// push), the autosave last (the last write and the room's finish).
struct OpenedRoom {
    // Release after the last push; releasing it writes what is still queued
    // and finishes the room (see RoomBackend::finish).
    std::unique_ptr<Autosave> autosave;
    // Shared with the PDF worker, which reads imported content from it.
    std::shared_ptr<vdoc::blobstore::BlobStore> blobs;
    std::string location;  // "sqlite:/…/room.sqlite", or "memory" when degraded
    // The room itself, for tools that read it as a whole.
    std::shared_ptr<RoomBackend> backend;
    std::unique_ptr<RecordSet> records;
};

// Never fails: when the room cannot be used (corrupt, locked, read-only,
// unsupported URL) the result keeps everything in memory, says why in
// records->degraded_reason(), and leaves whatever is on disk untouched.
OpenedRoom open_room(std::string_view app_id, std::string_view workspace);

// Opens the room file at `path` for a tool that must not silently fall back to
// memory: any failure is returned. CreateFile::No refuses a missing file.
base::Result<OpenedRoom> open_room_file(const std::filesystem::path& path, CreateFile create);

// Where a room lives: its file, or for a team room the server's connection
// string and the file of the local copy.
struct RoomAddress {
    std::filesystem::path file;
    std::optional<std::string> server;
};

// The room the application would open for `workspace`, honouring
// KESA_ROOM_URL. Fails for a URL of another scheme, a connection string
// libpq cannot read, or when no data directory can be found.
base::Result<RoomAddress> resolve_room(std::string_view workspace);
// The same for a room file: fails for a team room.
base::Result<std::filesystem::path> resolve_room_path(std::string_view workspace);

// Opens the team room `workspace` on the server of `conninfo` through its
// local copy at `local_copy`. Fails when the server refuses the role or the
// room, or holds a schema from a newer version; an unreachable server is no
// failure (the room starts Offline and connects when it can).
base::Result<OpenedRoom> open_team_room(const std::string& conninfo, std::string_view workspace,
                                        const std::filesystem::path& local_copy,
                                        std::chrono::milliseconds first_sync_limit = std::chrono::seconds(3));

// The file of the local copy of team room `workspace` on the server of
// `conninfo`, under the user's data folder.
base::Result<std::filesystem::path> team_copy_path(const std::string& conninfo, std::string_view workspace);

// True for a postgresql:// or postgres:// URL.
bool is_team_url(std::string_view url);

// The user's rooms folder is theirs alone: anyone who could write to it could
// replace a room file. When `room_file` lies in it (or below it, as a team
// room's copy does), creates the missing folders on the way (mode 0700),
// narrows the rooms folder and every folder below it on the way to 0700 when
// others may use them, and refuses one owned by another user (Refused). A
// room the user placed elsewhere is left as it is. Every entry point that
// opens a room file calls it (open_room_file and open_team_room do).
base::Status prepare_room_folder(const std::filesystem::path& room_file);

// The workspace as a file name: bytes other than letters, digits, '-', '_'
// and an inner '.' are written as %XX, so no workspace can name a path
// outside the rooms folder.
std::string room_file_name(std::string_view workspace);

}  // namespace persist
