#pragma once
// The accessibility tree a widget offers to screen readers and other
// assistive clients: nodes with a role, a label, an optional stable
// identifier, a value, a description, their rectangle on screen, their state
// and their children. Clients act on nodes through semantic actions
// addressed to identifiers; semantic_action_bindings lists on every node the
// actions it offers. Nodes are plain values, rebuilt from the widget's state
// whenever they are asked for, and compare equal when nothing changed.
// Thread: UI thread builds and reads them; the values themselves are plain and owned by their tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"

namespace kesa_ui {

enum class AccessRole : std::uint8_t {
    Application,
    Toolbar,
    Button,
    Toggle,
    Group,
    List,
    ListItem,
    Heading,
    Text,
    TextField,
    RadioButton,
    TabList,
    Tab,
    Document,
    Menu,
    MenuItem,
};

// "application", "toolbar", "button", "toggle", "group", "list", "list-item",
// "heading", "text", "text-field", "radio-button", "tab-list", "tab",
// "document", "menu", "menu-item".
std::string_view access_role_name(AccessRole role);

enum class AccessAction : std::uint8_t {
    Activate,  // press a button or choose a menu item
    Toggle,    // flip a toggle
    Select,    // choose a radio button, tab or list item
    SetValue,  // replace a text field's text
    Focus,     // give a text field the keyboard
};

// "activate", "toggle", "select", "set-value", "focus".
std::string_view access_action_name(AccessAction action);
std::optional<AccessAction> parse_access_action(std::string_view name);

struct AccessNode {
    AccessRole role = AccessRole::Group;
    std::string label{};
    std::optional<std::string> id{};  // stable across frames: actions address it
    std::optional<std::string> value{};
    std::optional<std::string> description{};
    Rect rect{};                          // on screen; empty when it is not drawn
    std::optional<bool> checked{};        // toggles and radio buttons: on or off
    bool selected = false;                // the current tab, list item or menu item
    std::optional<std::string> text{};    // a text field's text, or a state shown as text
    bool masked = false;                  // a password field: its text is shown as bullets
    std::vector<AccessAction> actions{};  // what the node offers, from semantic_action_bindings
    std::vector<AccessNode> children{};

    AccessNode with_children(std::vector<AccessNode> nodes) &&;
    bool operator==(const AccessNode&) const = default;
};

// The tree with the actions of every node filled in from its role: buttons
// and menu items activate, toggles toggle, radio buttons, tabs and list items
// select, text fields take a value and the focus. A node without an
// identifier cannot be addressed and offers nothing.
AccessNode semantic_action_bindings(AccessNode root);

// The first node, depth first, whose identifier is `id`.
const AccessNode* find_access_node(const AccessNode& root, std::string_view id);

// The tree as JSON text: per node its role, label, and those of id, value,
// description, rect ([x0, y0, x1, y1]), checked, selected, text, masked,
// actions and children that it has.
std::string access_tree_json(const AccessNode& root);

}  // namespace kesa_ui
