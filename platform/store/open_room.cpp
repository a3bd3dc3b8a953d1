/*
 * Works out where the review room lives and opens it. resolve_room reads KESA_ROOM_URL: a postgres
 * URL gives a team room whose local copy is named by a hash of server and workspace, sqlite:PATH
 * gives that file, and no variable gives a file in the user's rooms folder named from the
 * workspace. Both openers guard the rooms folder, repair a damaged file, open the SQLite backend
 * and build the write queue, autosave, blob store and record set over one shared backend.
 * open_room turns any failure into an in-memory room that carries the reason.
 */
#include "platform/store/open_room.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/store/memory_backend.h"
#include "platform/store/pg_connection.h"
#include "platform/store/replicated_backend.h"
#include "platform/store/sha256_hex.h"
#include "platform/store/room_record_set.h"
#include "platform/store/room_repair.h"
#include "platform/store/room_watch.h"
#include "platform/store/sqlite_backend.h"
#include "platform/store/write_queue.h"

namespace persist {

namespace {

constexpr std::string_view kSqliteScheme = "sqlite:";
constexpr std::string_view kPostgresSchemes[] = {"postgresql://", "postgres://"};
constexpr const char* kDegradedFormat = "Review room unavailable: {}; changes are kept in memory only";

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one are treated alike.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Creates each missing folder on the way to `dir` with mode 0700; folders
// that exist keep their mode.
base::Status create_private_dirs(const std::filesystem::path& dir) {
    std::filesystem::path current;
    // The path is built up one component at a time from its root, so each ancestor is tried in
    // turn; one that exists counts as done whatever its mode.
    for (const auto& part : dir) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST) continue;
        const int error = errno;
        // Permission and read-only file system errors become Refused, anything else Io.
        return base::fail(error == EACCES || error == EROFS ? base::ErrorKind::Refused : base::ErrorKind::Io,
                          "cannot create {}: {}", current.string(), std::strerror(error));
    }
    return {};
}

// The rooms folder holds every review of this user: a folder we own is
// narrowed to 0700 (anyone who can write to it could replace a room file),
// and one owned by someone else is refused.
base::Status make_folder_private(const std::filesystem::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0)
        return base::fail(base::ErrorKind::Io, "cannot read {}: {}", dir.string(), std::strerror(errno));
    if (info.st_uid != ::geteuid())
        return base::fail(base::ErrorKind::Refused,
                          "the rooms folder {} belongs to another user; move it away so a private one can be made",
                          dir.string());
    // 077 selects the group and other permission bits; with none set the folder is left alone.
    // Example: mode 0755 gives 055, so it is narrowed to 0700 and logged as mode 755.
    if ((info.st_mode & 077) == 0) return {};
    if (::chmod(dir.c_str(), 0700) != 0)
        return base::fail(base::ErrorKind::Refused, "cannot make the rooms folder {} private: {}", dir.string(),
                          std::strerror(errno));
    spdlog::info("made the rooms folder {} private (it was mode {:03o})", dir.string(), info.st_mode & 0777);
    return {};
}

base::Result<std::filesystem::path> rooms_folder() {
    auto xdg = env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is used instead.
    if (xdg && std::filesystem::path(*xdg).is_absolute()) return std::filesystem::path(*xdg) / "pdf-viewer" / "rooms";
    if (auto home = env("HOME")) return std::filesystem::path(*home) / ".local" / "share" / "pdf-viewer" / "rooms";
    return base::fail(base::ErrorKind::NotFound, "neither XDG_DATA_HOME nor HOME is set");
}

OpenedRoom degraded_room(const std::string& reason) {
    const std::string message = fmt::format(kDegradedFormat, reason);
    spdlog::error("{}", message);
    auto backend = std::make_shared<MemoryBackend>();
    auto queue = std::make_shared<WriteQueue>(backend);
    OpenedRoom room;
    // The degraded room has every part, built over a MemoryBackend, so callers use it like any
    // other; the message reaches the record set as its degraded reason.
    room.autosave = std::make_unique<Autosave>(queue);
    room.blobs = std::make_shared<vdoc::blobstore::BlobStore>(backend);
    RoomCompanions companions;
    companions.blobs = room.blobs;
    room.records = std::make_unique<RoomRecordSet>(backend, queue, message, std::move(companions));
    room.location = backend->description();
    room.backend = std::move(backend);
    return room;
}

}  // namespace

base::Status prepare_room_folder(const std::filesystem::path& room_file) {
    auto rooms = rooms_folder();
    if (!rooms) return {};  // no rooms folder: nothing of it to guard
    const auto folder = std::filesystem::absolute(room_file).lexically_normal().parent_path();
    const auto top = std::filesystem::absolute(*rooms).lexically_normal();
    // Both paths are made absolute and normalised before comparing. Example: a file in rooms/team
    // gives inside "team", and a file directly in the rooms folder gives ".", which the loop below
    // skips.
    const auto inside = folder.lexically_relative(top);
    if (inside.empty() || *inside.begin() == "..") return {};  // a room the user placed elsewhere
    // Missing folders are created before checking, since stat fails on one that does not exist;
    // the rooms folder and each folder below it are then checked from the top down.
    TRY_STATUS(create_private_dirs(folder));
    std::filesystem::path current = top;
    TRY_STATUS(make_folder_private(current));
    for (const auto& part : inside) {
        if (part == ".") continue;
        current /= part;
        TRY_STATUS(make_folder_private(current));
    }
    return {};
}

std::string room_file_name(std::string_view workspace) {
    if (workspace.empty()) workspace = kNilWorkspace;
    std::string name;
    for (std::size_t i = 0; i < workspace.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(workspace[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || (c == '.' && i > 0);
        if (plain) {
            name.push_back(static_cast<char>(c));
        } else {
            name += fmt::format("%{:02X}", c);
        }
    }
    return name + ".sqlite";
}

bool is_team_url(std::string_view url) {
    for (auto scheme : kPostgresSchemes)
        if (url.starts_with(scheme)) return true;
    return false;
}

base::Result<std::filesystem::path> team_copy_path(const std::string& conninfo, std::string_view workspace) {
    // Named by the server, database, role and workspace, never by a password.
    const std::string server = TRY(describe_conninfo(conninfo));
    // The newline separates server and workspace in the hashed key, and the first 32 hex digits of
    // the hash name the local copy under rooms/team.
    const std::string key = server + "\n" + std::string(workspace);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    return TRY(rooms_folder()) / "team" / (sha256_hex(bytes).substr(0, 32) + ".sqlite");
}

base::Result<RoomAddress> resolve_room(std::string_view workspace) {
    auto url = env(kRoomUrlVariable.data());
    if (url && is_team_url(*url)) return RoomAddress{TRY(team_copy_path(*url, workspace)), *url};
    // A postgres URL takes precedence; any other value must be sqlite: followed by a non-empty
    // path.
    if (url) {
        if (!url->starts_with(kSqliteScheme) || url->size() == kSqliteScheme.size())
            return base::fail(base::ErrorKind::Unsupported, "{} must be sqlite:PATH or postgresql://…, not \"{}\"",
                              kRoomUrlVariable, *url);
        return RoomAddress{std::filesystem::path(url->substr(kSqliteScheme.size())), std::nullopt};
    }
    return RoomAddress{TRY(rooms_folder()) / room_file_name(workspace), std::nullopt};
}

base::Result<std::filesystem::path> resolve_room_path(std::string_view workspace) {
    auto address = TRY(resolve_room(workspace));
    if (address.server)
        return base::fail(base::ErrorKind::Unsupported, "{} names a team room on a server, not a room file",
                          kRoomUrlVariable);
    return address.file;
}

base::Result<OpenedRoom> open_room_file(const std::filesystem::path& path, CreateFile create) {
    TRY_STATUS(prepare_room_folder(path));
    // prepare_room_folder creates folders only inside the rooms folder, so with CreateFile::Yes a
    // file elsewhere gets its parent created here.
    if (create == CreateFile::Yes && path.has_parent_path()) TRY(create_private_dirs(path.parent_path()));
    // A failed repair stops the open; a repair that did happen reaches the record set as a notice.
    auto repaired = repair_if_damaged(path);
    if (!repaired) return std::unexpected(base::prefixed(repaired.error(), fmt::format("repairing {}", path.string())));
    auto backend = SqliteBackend::open(path, create);
    if (!backend) return std::unexpected(base::prefixed(backend.error(), path.string()));
    auto queue = std::make_shared<WriteQueue>(*backend);
    RoomCompanions companions;
    companions.blobs = std::make_shared<vdoc::blobstore::BlobStore>(*backend);
    if (*repaired) companions.notice = repair_notice(**repaired);
    if (auto watch = RoomWatch::for_file(path)) {
        companions.watch = std::move(*watch);
    } else {
        spdlog::warn("collaborators' changes will show when the window next draws: {}", watch.error().message);
    }
    OpenedRoom room;
    room.autosave = std::make_unique<Autosave>(queue);
    room.blobs = companions.blobs;
    room.records = std::make_unique<RoomRecordSet>(*backend, queue, std::nullopt, std::move(companions));
    room.location = (*backend)->description();
    room.backend = std::move(*backend);
    return room;
}

base::Result<OpenedRoom> open_team_room(const std::string& conninfo, std::string_view workspace,
                                        const std::filesystem::path& local_copy,
                                        std::chrono::milliseconds first_sync_limit) {
    // The copy's folder is created first, then guarded like any other room folder.
    TRY_STATUS(create_private_dirs(local_copy.parent_path()));
    TRY_STATUS(prepare_room_folder(local_copy));
    const std::string server = TRY(describe_conninfo(conninfo));
    auto repaired = TRY(repair_if_damaged(local_copy));
    auto local = TRY(SqliteBackend::open(local_copy, CreateFile::Yes));
    RoomCompanions companions;
    auto watch = RoomWatch::for_file(local_copy);
    // The same watch, when there is one, goes to the replicator and to the record set.
    if (watch) companions.watch = *watch;
    auto replicator = std::make_unique<Replicator>(local, ReplicaSettings{conninfo, std::string(workspace)},
                                                   companions.watch);
    // A refusal (no grant, a newer schema) is final; an unreachable server
    // is not: the room works on its local copy until it comes back.
    if (auto first = replicator->first_result(first_sync_limit);
        first && (first->kind == base::ErrorKind::Refused || first->kind == base::ErrorKind::Unsupported))
        return std::unexpected(std::move(*first));
    auto backend = std::make_shared<ReplicatedBackend>(local, std::move(replicator), server);
    auto queue = std::make_shared<WriteQueue>(backend);
    companions.blobs = std::make_shared<vdoc::blobstore::BlobStore>(backend);
    if (repaired) companions.notice = repair_notice(*repaired);
    OpenedRoom room;
    room.autosave = std::make_unique<Autosave>(queue);
    room.blobs = companions.blobs;
    room.location = backend->description();
    room.records = std::make_unique<RoomRecordSet>(backend, queue, std::nullopt, std::move(companions));
    room.backend = std::move(backend);
    return room;
}

OpenedRoom open_room(std::string_view app_id, std::string_view workspace) {
    auto address = resolve_room(workspace);
    // Each failure, whether resolving or opening, becomes a degraded room carrying its message
    // rather than an error.
    if (!address) return degraded_room(address.error().message);
    if (address->server) {
        auto room = open_team_room(*address->server, workspace, address->file);
        if (!room) return degraded_room(room.error().message);
        spdlog::info("{}: review room {}", app_id, room->location);
        return std::move(*room);
    }
    auto room = open_room_file(address->file, CreateFile::Yes);
    if (!room) return degraded_room(room.error().message);
    spdlog::info("{}: review room {}", app_id, room->location);
    return std::move(*room);
}

}  // namespace persist
