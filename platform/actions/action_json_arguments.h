#pragma once
// The arguments of an invocation as other programs send them (the session
// bus's Invoke): a JSON object whose members are the action's arguments, but
// for "confirm" (action_bus_names.h), which confirms a destructive action.
// Thread: any; pure functions.

#include <cstddef>
#include <expected>
#include <string_view>

#include "platform/actions/invocation.h"

namespace kesa_actions {

// Objects and arrays in the arguments may nest this deep; one level deeper
// is refused while parsing, before anything walks the tree.
inline constexpr std::size_t kMaxArgumentDepth = 128;

// An invocation of `action` with `arguments` (empty text: no arguments).
// Errors, all with the code invalid_arguments: "the arguments must be a JSON
// object", "the arguments nest deeper than 128 levels", "\"confirm\" must be
// true or false".
std::expected<Invocation, InvokeError> invocation_from_json(std::string_view action, std::string_view arguments);

}  // namespace kesa_actions
