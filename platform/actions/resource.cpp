/*
 * Builder setters append an action or a child resource, and a lookup finds an action by its id.
 */
#include "platform/actions/resource.h"

namespace kesa_actions {

Resource& Resource::with_action(ActionSpec action) & {
    actions.push_back(std::move(action));
    return *this;
}
Resource Resource::with_action(ActionSpec action) && { return std::move(with_action(std::move(action))); }

Resource& Resource::with_child(Resource child) & {
    children.push_back(std::move(child));
    return *this;
}
Resource Resource::with_child(Resource child) && { return std::move(with_child(std::move(child))); }

// This is a linear scan in insertion order, so with duplicate ids the first one added wins. The
// pointer lasts only until actions grows or the resource is destroyed.
const ActionSpec* Resource::find_action(std::string_view id) const {
    for (const ActionSpec& action : actions)
        if (action.id() == id) return &action;
    return nullptr;
}

}  // namespace kesa_actions
