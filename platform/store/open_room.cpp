#include "platform/store/open_room.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/store/memory_backend.h"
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
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Creates each missing folder on the way to `dir` with mode 0700; folders
// that exist keep their mode.
base::Status create_private_dirs(const std::filesystem::path& dir) {
    std::filesystem::path current;
    for (const auto& part : dir) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST) continue;
        const int error = errno;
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
    if ((info.st_mode & 077) == 0) return {};
    if (::chmod(dir.c_str(), 0700) != 0)
        return base::fail(base::ErrorKind::Refused, "cannot make the rooms folder {} private: {}", dir.string(),
                          std::strerror(errno));
    spdlog::info("made the rooms folder {} private (it was mode {:03o})", dir.string(), info.st_mode & 0777);
    return {};
}

OpenedRoom degraded_room(const std::string& reason) {
    const std::string message = fmt::format(kDegradedFormat, reason);
    spdlog::error("{}", message);
    auto backend = std::make_shared<MemoryBackend>();
    auto queue = std::make_shared<WriteQueue>(backend);
    OpenedRoom room;
    room.autosave = std::make_unique<Autosave>(queue);
    room.blobs = std::make_shared<vdoc::blobstore::BlobStore>(backend);
    RoomCompanions companions;
    companions.blobs = room.blobs;
    room.records = std::make_unique<RoomRecordSet>(backend, queue, message, std::move(companions));
    room.location = backend->description();
    return room;
}

}  // namespace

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

base::Result<std::filesystem::path> resolve_room_path(std::string_view workspace) {
    if (auto url = env(kRoomUrlVariable.data())) {
        for (auto scheme : kPostgresSchemes) {
            if (url->starts_with(scheme))
                return base::fail(base::ErrorKind::Unsupported, "PostgreSQL rooms are not available in this build");
        }
        if (!url->starts_with(kSqliteScheme) || url->size() == kSqliteScheme.size())
            return base::fail(base::ErrorKind::Unsupported, "{} must be sqlite:PATH, not \"{}\"", kRoomUrlVariable, *url);
        return std::filesystem::path(url->substr(kSqliteScheme.size()));
    }
    std::filesystem::path data_home;
    auto xdg = env("XDG_DATA_HOME");
    if (xdg && std::filesystem::path(*xdg).is_absolute()) {
        data_home = *xdg;
    } else if (auto home = env("HOME")) {
        data_home = std::filesystem::path(*home) / ".local" / "share";
    } else {
        return base::fail(base::ErrorKind::NotFound, "neither XDG_DATA_HOME nor HOME is set");
    }
    return data_home / "pdf-viewer" / "rooms" / room_file_name(workspace);
}

base::Result<OpenedRoom> open_room_file(const std::filesystem::path& path, CreateFile create) {
    if (create == CreateFile::Yes && path.has_parent_path()) TRY(create_private_dirs(path.parent_path()));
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
    return room;
}

OpenedRoom open_room(std::string_view app_id, std::string_view workspace) {
    auto path = resolve_room_path(workspace);
    if (!path) return degraded_room(path.error().message);
    if (!env(kRoomUrlVariable.data())) {
        // The default rooms folder is ours alone; a folder named by the URL
        // is the user's choice and is left as it is.
        if (auto created = create_private_dirs(path->parent_path()); !created)
            return degraded_room(created.error().message);
        if (auto made = make_folder_private(path->parent_path()); !made) return degraded_room(made.error().message);
    }
    auto room = open_room_file(*path, CreateFile::Yes);
    if (!room) return degraded_room(room.error().message);
    spdlog::info("{}: review room {}", app_id, room->location);
    return std::move(*room);
}

}  // namespace persist
