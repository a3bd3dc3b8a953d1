#pragma once
// Where the real-world PDF corpus lives: the folder PV_CORPUS_DIR names, else
// ../shared/corpus beside the repository (where CI keeps it). The sweeps over
// it report themselves skipped when it is absent, so a bare clone passes.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pdf_viewer::engine::testing {

inline std::filesystem::path corpus_dir() {
    const char* chosen = std::getenv("PV_CORPUS_DIR");
    if (chosen != nullptr && *chosen != '\0') return std::filesystem::absolute(chosen);
    return (std::filesystem::path(PV_SOURCE_DIR) / ".." / "shared" / "corpus").lexically_normal();
}

// The one line a sweep (or a benchmark: `what`) gives when it skips for want
// of the corpus.
inline std::string corpus_missing_message(const std::filesystem::path& dir,
                                          const std::string& what = "this sweep") {
    return "real-world corpus not found at " + dir.string() +
           ": put the corpus folder there, or point PV_CORPUS_DIR at it, to run " + what;
}

}  // namespace pdf_viewer::engine::testing
