#pragma once
// A small list of the private save directories that exist right now, so that
// the directories of a save whose process died (killed, crashed, power cut)
// are removed the next time any viewer starts its worker. Each entry is a
// file in "$XDG_STATE_HOME/pdf-viewer/pending-saves" (else
// "~/.local/state/..."), named after the owning process and its start time,
// holding the directory's path. Entries are files of their own, so processes
// sharing the list need no lock. Thread: any.

#include <filesystem>
#include <optional>

namespace pdf_viewer::engine {

// The folder of the list; nullopt when neither XDG_STATE_HOME (absolute) nor
// HOME is set.
std::optional<std::filesystem::path> pending_saves_folder();

// Adds `private_dir` to the list and returns the entry, or an empty path when
// the list cannot be written (the save goes on without it).
std::filesystem::path record_pending_save(const std::filesystem::path& private_dir);

// Removes an entry made by record_pending_save (an empty path does nothing).
void forget_pending_save(const std::filesystem::path& entry);

// Removes every listed directory whose process is gone, and its entry.
// Directories of live processes, this one included, are left alone; only
// directories named like private save directories are ever removed.
void remove_abandoned_saves();

}  // namespace pdf_viewer::engine
