#pragma once
// Where a save is written before it is published: a private directory
// ".kesa-pdf-{id}-XXXXXX" (mode 0700) next to the destination, holding
// "document.pdf". Publishing flushes the file and the directory, renames the
// file onto the destination and flushes the destination's folder, so the
// destination is only ever the old file or the complete new one. A replaced
// file's mode, and its owner and group where the process may set them, carry
// over to the new one; a new file gets 0666 less the umask. Thread:
// worker only (check_save_path: any).

#include <filesystem>
#include <memory>

#include "engine/worker_ids.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// Whether a save to `destination` can be staged and published: a file name,
// an existing folder to put it in, and no folder at the path itself. Errors:
// "no file name was given", "{path} is a folder", "the folder {folder} does
// not exist".
base::Status check_save_path(const std::filesystem::path& destination);

// The private directory of one save. Dropping it removes the directory with
// whatever is in it, and its entry in the pending-saves list.
class StagedSave {
  public:
    // Creates the directory beside `destination` (in "." when the path has
    // no folder) and lists it as pending. Errors: "creating a private save
    // directory in {folder}".
    static base::Result<std::unique_ptr<StagedSave>> create(const std::filesystem::path& destination,
                                                            RequestId save_id);
    ~StagedSave();
    StagedSave(const StagedSave&) = delete;
    StagedSave& operator=(const StagedSave&) = delete;

    const std::filesystem::path& directory() const { return m_directory; }
    // The file the flattened document is written to.
    std::filesystem::path file() const { return m_directory / "document.pdf"; }

    // Moves the written file onto `destination`, flushing before and after.
    // Errors: "opening private save {path}", "flushing private save {path}",
    // "opening private save directory {dir}", "flushing private save
    // directory {dir}", "publishing the saved PDF to {destination}".
    base::Status publish(const std::filesystem::path& destination);

  private:
    StagedSave(std::filesystem::path directory, std::filesystem::path entry)
        : m_directory(std::move(directory)), m_entry(std::move(entry)) {}

    std::filesystem::path m_directory;
    std::filesystem::path m_entry;  // in the pending-saves list; empty when not listed
};

}  // namespace pdf_viewer::engine
