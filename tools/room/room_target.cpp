/*
 * Turns a room named on the command line, or the workspace's resolved room, into a RoomTarget,
 * then opens it either the way the viewer does or as a bare backend for copying. A target with a
 * server string is a team room whose file is its local copy; one without is a plain room file. For
 * a room file, both openers refuse a missing file when CreateFile::No is passed.
 */
#include "tools/room/room_target.h"

#include <fmt/format.h>

#include "ui/room_badge.h"
#include "platform/store/pg_connection.h"
#include "platform/store/postgres_backend.h"
#include "platform/store/sqlite_backend.h"

namespace pdf_viewer::tools {

namespace {

constexpr std::string_view kSqliteScheme = "sqlite:";

// Team URLs are checked first: one carrying a password is refused, otherwise the file becomes the
// workspace's local-copy path for that room. Any other text is a file path, with a leading sqlite:
// stripped, so "sqlite:/tmp/r.db" and "/tmp/r.db" name the same file.
base::Result<RoomTarget> target_from(const std::string& text, const std::string& workspace) {
    if (persist::is_team_url(text)) {
        if (persist::conninfo_has_password(text))
            return base::fail(base::ErrorKind::Refused,
                              "a password does not belong on the command line; put it in ~/.pgpass or PGPASSWORD");
        return RoomTarget{TRY(persist::team_copy_path(text, workspace)), text};
    }
    if (text.starts_with(kSqliteScheme)) return RoomTarget{text.substr(kSqliteScheme.size()), std::nullopt};
    return RoomTarget{text, std::nullopt};
}

base::Status require_file(const RoomTarget& target, persist::CreateFile create) {
    if (create == persist::CreateFile::No && !std::filesystem::exists(target.file))
        return base::fail(base::ErrorKind::NotFound, "no review room at {}", target.file.string());
    return {};
}

}  // namespace

std::string RoomTarget::describe() const {
    if (!server) return file.string();
    auto described = persist::describe_conninfo(*server);
    return described ? "postgresql://" + *described : *server;
}

// An explicit name wins; otherwise the workspace's room address is resolved and copied into a
// target.
base::Result<RoomTarget> room_target(const std::optional<std::string>& named, const std::string& workspace) {
    if (named) return target_from(*named, workspace);
    auto address = TRY(persist::resolve_room(workspace));
    return RoomTarget{address.file, address.server};
}

base::Result<persist::OpenedRoom> open_target(const RoomTarget& target, const std::string& workspace,
                                              persist::CreateFile create) {
    if (target.server) {
        // An offline team room still opens; only a note on stderr says the local copy is in use.
        auto room = TRY(persist::open_team_room(*target.server, workspace, target.file, kToolSyncLimit));
        if (room.records->connection() == persist::RoomConnection::Offline)
            fmt::print(stderr, "pdf-viewer-room: {}; working on the local copy\n", pdf_viewer::ui::kRoomOfflineText);
        return room;
    }
    TRY_STATUS(require_file(target, create));
    return persist::open_room_file(target.file, create);
}

base::Result<std::shared_ptr<persist::RoomBackend>> open_target_backend(const RoomTarget& target,
                                                                       const std::string& workspace,
                                                                       persist::CreateFile create) {
    // For a team room the bare backend is the server itself, with no local copy and no existence
    // check on the file.
    if (target.server) return TRY(persist::PostgresBackend::open(*target.server, workspace));
    TRY_STATUS(require_file(target, create));
    TRY_STATUS(persist::prepare_room_folder(target.file));
    auto backend = persist::SqliteBackend::open(target.file, create);
    // An open failure is prefixed with the file path.
    if (!backend) return std::unexpected(base::prefixed(backend.error(), target.file.string()));
    return std::shared_ptr<persist::RoomBackend>(std::move(*backend));
}

}  // namespace pdf_viewer::tools
