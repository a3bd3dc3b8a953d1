#pragma once
// Who and what an invocation is about: the application, the label people see
// for it, the local collaborator's actor id and the document heads the change
// was made on. Plain value; copied into reports.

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

    // This context with every non-empty member of `newer` taking precedence.
    ActionContext enriched_by(const ActionContext& newer) const;

    bool operator==(const ActionContext&) const = default;
};

}  // namespace kesa_actions
