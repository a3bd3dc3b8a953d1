#pragma once
// A resource an application publishes: something a user can point at (a
// document, a page, a comment), named by a text address, with the actions
// it offers and the resources inside it.
// Thread: any; a plain value.

#include <string>
#include <string_view>
#include <vector>

#include "platform/actions/offered_action.h"

namespace kesa_actions {

struct Resource {
    std::string kind;     // dotted: "pdf.page"
    std::string address;  // unique within the application: "pdf.page:doc:entry"
    std::string label;    // what people see
    std::vector<ActionSpec> actions;
    std::vector<Resource> children;

    Resource& with_action(ActionSpec action) &;
    Resource with_action(ActionSpec action) &&;
    Resource& with_child(Resource child) &;
    Resource with_child(Resource child) &&;

    // Borrowed from this resource; null when it offers no such action.
    const ActionSpec* find_action(std::string_view id) const;
};

}  // namespace kesa_actions
