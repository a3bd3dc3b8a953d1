/*
 * Turns the accessibility tree's enums into names and back, fills in the actions each node offers
 * from its role, and looks up or serialises whole trees. Names come from fixed string tables
 * indexed by the enum's value; action names are parsed back by searching the same table.
 * semantic_action_bindings, find_access_node and to_json each walk the tree recursively, depth
 * first, children in order.
 */
#include "platform/ui/access_node.h"

#include <array>
#include <nlohmann/json.hpp>

namespace kesa_ui {
namespace {

// The order must follow AccessRole's declaration, since access_role_name indexes by the enum's
// value: Heading, the eighth enumerator (7), reads "heading".
constexpr std::array<std::string_view, 16> kRoleNames = {
    "application", "toolbar",    "button",       "toggle",   "group", "list",     "list-item", "heading",
    "text",        "text-field", "radio-button", "tab-list", "tab",   "document", "menu",      "menu-item"};

// Also in AccessAction's order: parse_access_action casts the matching index back, so "set-value"
// at index 3 gives SetValue.
constexpr std::array<std::string_view, 5> kActionNames = {"activate", "toggle", "select", "set-value",
                                                          "focus"};

// Without an identifier a node cannot be addressed, so it offers nothing whatever its role; roles
// not listed offer nothing either.
std::vector<AccessAction> actions_of(const AccessNode& node) {
    if (!node.id) return {};
    switch (node.role) {
        case AccessRole::Button:
        case AccessRole::MenuItem:
            return {AccessAction::Activate};
        case AccessRole::Toggle:
            return {AccessAction::Toggle};
        case AccessRole::RadioButton:
        case AccessRole::Tab:
        case AccessRole::ListItem:
            return {AccessAction::Select};
        case AccessRole::TextField:
            return {AccessAction::SetValue, AccessAction::Focus};
        default:
            return {};
    }
}

// ordered_json keeps insertion order, so role and label lead each object; unset optionals, an
// empty rect and false selected or masked are left out.
nlohmann::ordered_json to_json(const AccessNode& node) {
    nlohmann::ordered_json out{{"role", access_role_name(node.role)}, {"label", node.label}};
    if (node.id) out["id"] = *node.id;
    if (node.value) out["value"] = *node.value;
    if (node.description) out["description"] = *node.description;
    if (!node.rect.is_empty()) out["rect"] = {node.rect.x0, node.rect.y0, node.rect.x1, node.rect.y1};
    if (node.checked) out["checked"] = *node.checked;
    if (node.selected) out["selected"] = true;
    if (node.text) out["text"] = *node.text;
    if (node.masked) out["masked"] = true;
    if (!node.actions.empty()) {
        auto& actions = out["actions"] = nlohmann::ordered_json::array();
        for (AccessAction action : node.actions) actions.push_back(access_action_name(action));
    }
    if (!node.children.empty()) {
        auto& children = out["children"] = nlohmann::ordered_json::array();
        for (const AccessNode& child : node.children) children.push_back(to_json(child));
    }
    return out;
}

}  // namespace

std::string_view access_role_name(AccessRole role) {
    return kRoleNames[static_cast<std::size_t>(role)];
}

std::string_view access_action_name(AccessAction action) {
    return kActionNames[static_cast<std::size_t>(action)];
}

// An exact, case-sensitive match over the five names; anything else yields nullopt.
std::optional<AccessAction> parse_access_action(std::string_view name) {
    for (std::size_t i = 0; i < kActionNames.size(); ++i)
        if (kActionNames[i] == name) return static_cast<AccessAction>(i);
    return std::nullopt;
}

// Callable only on an rvalue, so a freshly built node is moved out with its children rather than
// copied.
AccessNode AccessNode::with_children(std::vector<AccessNode> nodes) && {
    children = std::move(nodes);
    return std::move(*this);
}

// Replaces any actions already on the node; each child is moved through the same call and moved
// back.
AccessNode semantic_action_bindings(AccessNode root) {
    root.actions = actions_of(root);
    for (AccessNode& child : root.children) child = semantic_action_bindings(std::move(child));
    return root;
}

// An unset id compares unequal to any string, so nodes without one never match. The pointer is
// into `root` and lives only as long as that tree.
const AccessNode* find_access_node(const AccessNode& root, std::string_view id) {
    if (root.id == id) return &root;
    for (const AccessNode& child : root.children)
        if (const AccessNode* found = find_access_node(child, id)) return found;
    return nullptr;
}

std::string access_tree_json(const AccessNode& root) {
    // Indented by two spaces per level.
    return to_json(root).dump(2);
}

}  // namespace kesa_ui
