/*
 * Derives a window's bus name, object path and interface from the application id and process id,
 * and reverses a bus name back to its process id. Both directions share name_prefix, so they stay
 * in step.
 */
#include "platform/actions/action_bus_names.h"

#include <charconv>

#include <fmt/format.h>

namespace kesa_actions {
namespace {

std::string name_prefix(std::string_view app_id) { return fmt::format("{}.Actions.pid", app_id); }

}  // namespace

ActionBusNames action_bus_names(std::string_view app_id, std::uint64_t pid) {
    std::string path = "/" + std::string(app_id) + "/Actions";
    // Dots become slashes, so an id "org.ex.App" gives the path "/org/ex/App/Actions".
    for (char& c : path)
        if (c == '.') c = '/';
    return {fmt::format("{}{}", name_prefix(app_id), pid), std::move(path), fmt::format("{}.Actions", app_id)};
}

std::optional<std::uint64_t> window_pid_of(std::string_view app_id, std::string_view bus_name) {
    const std::string prefix = name_prefix(app_id);
    if (!bus_name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = bus_name.substr(prefix.size());
    std::uint64_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // Rejects an empty suffix, a value past 64 bits and trailing characters, so a name ending in
    // "pid12x" gives none.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return pid;
}

}  // namespace kesa_actions
