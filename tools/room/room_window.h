#pragma once
// `pdf-viewer-room actions` and `invoke`: what a running window publishes,
// as readable text, and invoking one of its actions.
// Thread: main only.

#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "tools/room/window_bus.h"

namespace pdf_viewer::tools {

// The resource tree as an indented outline: each resource's label and
// address, and under it its actions with their labels, parameters, marks
// and why they are unavailable.
std::string describe_resources(const nlohmann::json& tree);

struct InvokeRequest {
    std::string address;
    std::string action;
    std::optional<std::string> value;  // goes to the action's parameter
    bool confirmed = false;            // --yes: run a destructive action
};

// The arguments of Invoke: the value under the name of the action's
// parameter (from `resource`, the resolved resource, or "value" when the
// window does not know the address), and the confirmation.
base::Result<nlohmann::json> invoke_arguments(const nlohmann::json& resource, const InvokeRequest& request);

// Prints the window's resources (as JSON with `json`).
base::Status print_actions(const WindowBus& window, bool json, std::FILE* out);
// Invokes and prints what happened; a refused or failed action is an error.
base::Status run_invoke(const WindowBus& window, const InvokeRequest& request, bool json, std::FILE* out);

}  // namespace pdf_viewer::tools
