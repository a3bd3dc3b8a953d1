/*
 * Keeps the on-disk list of private save directories. record_pending_save writes one entry file
 * per save, named by this process's id, its start time and a counter, and holding the directory's
 * absolute path; forget_pending_save deletes that file when the save ends. remove_abandoned_saves
 * reads each entry and checks through /proc whether its owner still runs with the same start time.
 * If not, it removes the listed directory and the entry.
 */
#include "engine/pending_saves.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pdf_viewer::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrivatePrefix = ".kesa-pdf-";

// A process is named by its id and its start time (clock ticks after boot,
// field 22 of /proc/PID/stat), so a reused process id is not taken for the
// process that made an entry.
std::optional<std::string> start_time_of(long pid) {
    // The command name in field 2 is in parentheses and may itself contain spaces or ')', so the
    // fields are split only after the last ')'. Counting from field 3 there, the 20th token is
    // field 22.
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const auto paren = line.rfind(')');
    if (paren == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(paren + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return field;
    return std::nullopt;
}

const std::string& own_start_time() {
    // Read once per process; it is "0" when /proc cannot be read.
    static const std::string start = start_time_of(::getpid()).value_or("0");
    return start;
}

bool is_private_dir(const fs::path& path) {
    return path.filename().string().starts_with(kPrivatePrefix);
}

// "{pid}-{start time}-{n}": the owning process and a counter for its saves.
struct EntryName {
    long pid = 0;
    std::string start;
};

std::optional<EntryName> parse_entry(const std::string& name) {
    const auto first = name.find('-');
    // Example: "1234-5678-0" gives pid 1234 and start time "5678". A name with fewer than two
    // dashes is not an entry.
    const auto second = name.find('-', first + 1);
    if (first == std::string::npos || second == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    // strtol must stop exactly at the first dash, and the pid must be positive.
    if (end != name.c_str() + first || pid <= 0) return std::nullopt;
    return EntryName{pid, name.substr(first + 1, second - first - 1)};
}

bool process_alive(const EntryName& owner) {
    auto start = start_time_of(owner.pid);
    return start && *start == owner.start;
}

}  // namespace

std::optional<fs::path> pending_saves_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && fs::path(state).is_absolute())
        return fs::path(state) / "pdf-viewer" / "pending-saves";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "state" / "pdf-viewer" / "pending-saves";
    return std::nullopt;
}

fs::path record_pending_save(const fs::path& private_dir) {
    // The counter tells apart several saves made by one process; it is atomic because any thread
    // may record a save.
    static std::atomic<unsigned> counter{0};
    auto folder = pending_saves_folder();
    if (!folder) return {};
    std::error_code error;
    fs::create_directories(*folder, error);
    const fs::path entry =
        *folder / fmt::format("{}-{}-{}", ::getpid(), own_start_time(), counter.fetch_add(1));
    std::ofstream out(entry, std::ios::trunc);
    // The path is made absolute so the entry still names the directory when another process with a
    // different working directory reads it.
    out << fs::absolute(private_dir, error).string() << '\n';
    if (!out.flush()) {
        spdlog::warn("could not list the private save directory {} in {}", private_dir.string(),
                     folder->string());
        // A partly written entry is removed so that a later cleanup does not read it.
        fs::remove(entry, error);
        return {};
    }
    return entry;
}

void forget_pending_save(const fs::path& entry) {
    if (entry.empty()) return;
    std::error_code error;
    fs::remove(entry, error);
}

void remove_abandoned_saves() {
    auto folder = pending_saves_folder();
    std::error_code error;
    if (!folder || !fs::is_directory(*folder, error)) return;
    std::vector<fs::path> entries;
    // Entries are gathered first and removed afterwards, so the folder is not changed while it is
    // being iterated.
    for (const auto& item : fs::directory_iterator(*folder, error)) entries.push_back(item.path());
    for (const fs::path& entry : entries) {
        // An entry whose name does not parse has no owner, and it is treated as abandoned.
        auto owner = parse_entry(entry.filename().string());
        if (owner && process_alive(*owner)) continue;
        std::ifstream in(entry);
        std::string dir;
        if (std::getline(in, dir) && is_private_dir(dir)) {
            fs::remove_all(dir, error);
            spdlog::info("removed the private directory {} of a save that did not finish", dir);
        }
        // The entry is removed whether or not it listed a removable directory.
        fs::remove(entry, error);
    }
}

}  // namespace pdf_viewer::engine
