#pragma once
// Opening the application's review room. The room is a SQLite file at
// $XDG_DATA_HOME/pdf-viewer/rooms/<workspace>.sqlite (XDG_DATA_HOME defaults
// to ~/.local/share), or the one named by KESA_ROOM_URL=sqlite:PATH.
// Thread: UI thread, once at start-up.

#include <filesystem>
#include <memory>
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

struct OpenedRoom {
    std::unique_ptr<RecordSet> records;
    // Release after the last push; releasing it writes what is still queued.
    std::unique_ptr<Autosave> autosave;
    // Shared with the PDF worker, which reads imported content from it.
    std::shared_ptr<vdoc::blobstore::BlobStore> blobs;
    std::string location;  // "sqlite:/…/room.sqlite", or "memory" when degraded
};

// Never fails: when the room cannot be used (corrupt, locked, read-only,
// unsupported URL) the result keeps everything in memory, says why in
// records->degraded_reason(), and leaves whatever is on disk untouched.
OpenedRoom open_room(std::string_view app_id, std::string_view workspace);

// Opens the room file at `path` for a tool that must not silently fall back to
// memory: any failure is returned. CreateFile::No refuses a missing file.
base::Result<OpenedRoom> open_room_file(const std::filesystem::path& path, CreateFile create);

// The room file the application would open for `workspace`, honouring
// KESA_ROOM_URL. Fails for a PostgreSQL URL (not in this build), a URL of
// another scheme, or when no data directory can be found.
base::Result<std::filesystem::path> resolve_room_path(std::string_view workspace);

// The workspace as a file name: bytes other than letters, digits, '-', '_'
// and an inner '.' are written as %XX, so no workspace can name a path
// outside the rooms folder.
std::string room_file_name(std::string_view workspace);

}  // namespace persist
