#include "engine/save_staging.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/pending_saves.h"

namespace pdf_viewer::engine {

namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& destination) {
    return destination.has_parent_path() ? destination.parent_path() : fs::path(".");
}

// Opens `path` read-only (a directory too) and flushes it to stable storage.
// Returns the step that failed, if any: "open" or "flush".
std::optional<std::string_view> sync_path(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "open";
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed) return "flush";
    return std::nullopt;
}

// The saved file takes the place of the one at `destination`: it keeps that
// file's owner and group where we may set them, and its mode (after the
// owner, which would clear set-id bits). A new destination keeps the mode the
// staged file was created with, 0666 less the umask, as any new document.
void take_place_of(const fs::path& written, const fs::path& destination) {
    struct stat existing {};
    if (::stat(destination.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return;
    if (::chown(written.c_str(), existing.st_uid, existing.st_gid) != 0 &&
        ::chown(written.c_str(), static_cast<uid_t>(-1), existing.st_gid) != 0)
        spdlog::info("the saved copy of {} belongs to this user and group", destination.string());
    if (::chmod(written.c_str(), existing.st_mode & 07777) != 0)
        spdlog::warn("the saved copy of {} could not take its mode", destination.string());
}

}  // namespace

base::Status check_save_path(const fs::path& destination) {
    if (destination.empty() || !destination.has_filename() || destination.filename() == "." ||
        destination.filename() == "..")
        return base::fail(base::ErrorKind::Refused, "no file name was given");
    std::error_code error;
    if (fs::is_directory(destination, error))
        return base::fail(base::ErrorKind::Refused, "{} is a folder", destination.string());
    const fs::path folder = folder_of(destination);
    if (!fs::is_directory(folder, error))
        return base::fail(base::ErrorKind::NotFound, "the folder {} does not exist", folder.string());
    return {};
}

base::Result<std::unique_ptr<StagedSave>> StagedSave::create(const fs::path& destination, RequestId save_id) {
    const fs::path folder = folder_of(destination);
    std::string name = (folder / fmt::format(".kesa-pdf-{}-XXXXXX", save_id.value)).string();
    if (::mkdtemp(name.data()) == nullptr)
        return base::fail(base::ErrorKind::Io, "creating a private save directory in {}", folder.string());
    fs::path directory(name);
    return std::unique_ptr<StagedSave>(new StagedSave(directory, record_pending_save(directory)));
}

StagedSave::~StagedSave() {
    std::error_code error;
    fs::remove_all(m_directory, error);
    forget_pending_save(m_entry);
}

base::Status StagedSave::publish(const fs::path& destination) {
    const fs::path written = file();
    take_place_of(written, destination);
    if (auto failed = sync_path(written, 0))
        return base::fail(base::ErrorKind::Io, "{} private save {}",
                          *failed == "open" ? "opening" : "flushing", written.string());
    if (auto failed = sync_path(m_directory, O_DIRECTORY))
        return base::fail(base::ErrorKind::Io, "{} private save directory {}",
                          *failed == "open" ? "opening" : "flushing", m_directory.string());
    if (std::rename(written.c_str(), destination.c_str()) != 0)
        return base::fail(base::ErrorKind::Io, "publishing the saved PDF to {}", destination.string());
    // The rename is done; a folder that cannot be flushed does not undo it.
    (void)sync_path(folder_of(destination), O_DIRECTORY);
    return {};
}

}  // namespace pdf_viewer::engine
