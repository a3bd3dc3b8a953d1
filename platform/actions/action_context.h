#pragma once
// Who and what an invocation is about: the application, the label people see
// for it, the local collaborator's actor id and the document heads the change
// was made on. Plain value; copied into reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crdt/document.h"

namespace kesa_actions {

struct ActionContext {
    std::string app_id;    // reverse-DNS identifier of the application
    std::string app_name;  // shown to people
    std::string label;     // what the change is called in history
    crdt::Bytes actor;     // actor id of the document the change is made in
    std::vector<crdt::ChangeHash> heads_before;
    // The user's gesture the change belongs to: the changes one gesture
    // dispatches (a highlight across several lines) share it, so they can be
    // treated as one step. None for a change made on its own.
    std::optional<std::uint64_t> gesture;

    // This context with every non-empty member of `newer` taking precedence.
    ActionContext enriched_by(const ActionContext& newer) const;

    bool operator==(const ActionContext&) const = default;
};

}  // namespace kesa_actions
