#pragma once
// The JSON form of resources and invocation results, as other programs read
// them (the session bus, command-line tools).
//
// A resource: {"kind", "address", "label", "actions": [...], "children": [...]}.
// An action: {"id", "label", "destructive", "parameters": [{"name", "kind"
// ("text" or "file"), "label", "hint", "description", "optional"}], then
// "unavailable": {"code", "reason"} when it cannot run now, "contract":
// {"local_view", "one_shot"} when it has one, and "operation": {"type",
// "payload"} when its operation is fixed}.
// A result: {"ok": true, "outcome": "completed"} or {"ok": false, "outcome":
// "failed" | "cancelled" | "not_handled" | "refused", "code", "error"}.
// Thread: any.

#include <nlohmann/json.hpp>

#include "platform/actions/invocation.h"
#include "platform/actions/resource.h"

namespace kesa_actions {

nlohmann::ordered_json action_json(const ActionSpec& action);
nlohmann::ordered_json resource_json(const Resource& resource);
nlohmann::ordered_json outcome_json(const InvokeOutcome& outcome);
// An invocation refused before anything ran.
nlohmann::ordered_json refusal_json(const InvokeError& error);

}  // namespace kesa_actions
