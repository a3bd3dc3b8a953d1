#pragma once
// Where a running window publishes its actions on the session bus. Each
// window process owns the name "{app id}.Actions.pid{process id}" and
// exports the object "/{app id, dots as slashes}/Actions" with the interface
// "{app id}.Actions":
//   ListResources() -> (s json)       the root resource with its whole tree
//   Resolve(s address) -> (s json)    one resource, or null
//   Invoke(s address, s action, s arguments_json) -> (s json result)
// The JSON forms are action_json.h's. Thread: any; pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesa_actions {

struct ActionBusNames {
    std::string bus_name;
    std::string object_path;
    std::string interface_name;
};

ActionBusNames action_bus_names(std::string_view app_id, std::uint64_t pid);
// The process id in a bus name of `app_id`'s windows; none for other names.
std::optional<std::uint64_t> window_pid_of(std::string_view app_id, std::string_view bus_name);

// The member of Invoke's arguments that confirms a destructive action.
inline constexpr std::string_view kConfirmMember = "confirm";

}  // namespace kesa_actions
