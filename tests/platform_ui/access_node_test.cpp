/*
 * Tests the accessibility tree. semantic_action_bindings gives each node that has an id the
 * actions its role allows, and access_tree_json serialises the tree without the fields left unset.
 * find_access_node looks nodes up by id, and action names round-trip through parse_access_action.
 * ContextMenu and the PageSidebar rail expose menu items as nodes with ids of the form
 * context-menu:item:N, and they run the item that an Activate action names.
 */
#include "platform/ui/access_node.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/ui/context_menu.h"
#include "platform/ui/page_sidebar.h"

namespace kesa_ui {
namespace {

using Actions = std::vector<AccessAction>;

TEST(AccessNode, BindingsFollowTheRoleOfEveryAddressableNode) {
    struct Case {
        AccessRole role;
        bool has_id;
        Actions actions;
    };
    // The expected actions for each role, in order; containers, headings and plain text get none.
    const Case cases[] = {
        {AccessRole::Button, true, {AccessAction::Activate}},
        {AccessRole::MenuItem, true, {AccessAction::Activate}},
        {AccessRole::Toggle, true, {AccessAction::Toggle}},
        {AccessRole::RadioButton, true, {AccessAction::Select}},
        {AccessRole::Tab, true, {AccessAction::Select}},
        {AccessRole::ListItem, true, {AccessAction::Select}},
        {AccessRole::TextField, true, {AccessAction::SetValue, AccessAction::Focus}},
        {AccessRole::Heading, true, {}},
        {AccessRole::Text, true, {}},
        {AccessRole::List, true, {}},
        {AccessRole::Button, false, {}},  // nothing can address it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(access_role_name(c.role)) + (c.has_id ? " with id" : " without id"));
        // Designated initialisers leave every other field at its default, so the id stays unset
        // unless has_id is true.
        AccessNode leaf{.role = c.role, .label = "x"};
        if (c.has_id) leaf.id = "x.id";
        // Deep in the tree too.
        const AccessNode root = semantic_action_bindings(
            AccessNode{.role = AccessRole::Application, .label = "App"}.with_children(
                {AccessNode{.role = AccessRole::Group, .label = "g"}.with_children({leaf})}));
        // The application root has no id, so it gets no actions either.
        EXPECT_TRUE(root.actions.empty());
        EXPECT_EQ(root.children.at(0).children.at(0).actions, c.actions);
    }
}

TEST(AccessNode, JsonListsWhatEachNodeHasAndFindsNodesById) {
    AccessNode field{
        .role = AccessRole::TextField, .label = "Search", .id = "s.input", .rect = {1, 2, 30, 40}};
    // Set to an empty string rather than left unset, so the JSON below has "text": "" instead of
    // no key.
    field.text = "";
    AccessNode toggle{.role = AccessRole::Toggle, .label = "Case", .id = "s.case", .checked = false};
    const AccessNode root = semantic_action_bindings(
        AccessNode{.role = AccessRole::Application, .label = "App"}.with_children({field, toggle}));

    const auto json = nlohmann::json::parse(access_tree_json(root));
    EXPECT_EQ(json["role"], "application");
    // Unset fields are left out, not written as null or zero.
    EXPECT_FALSE(json.contains("id"));
    EXPECT_FALSE(json.contains("rect"));
    const auto& f = json["children"][0];
    EXPECT_EQ(f["role"], "text-field");
    EXPECT_EQ(f["text"], "");
    EXPECT_FALSE(f.contains("masked"));
    EXPECT_EQ(f["rect"], nlohmann::json({1, 2, 30, 40}));
    EXPECT_EQ(f["actions"], nlohmann::json({"set-value", "focus"}));
    const auto& t = json["children"][1];
    EXPECT_EQ(t["checked"], false);
    // A checked value that was set to false is still written; selected was never set and children
    // is empty, so neither appears.
    EXPECT_FALSE(t.contains("selected"));
    EXPECT_FALSE(t.contains("children"));

    ASSERT_NE(find_access_node(root, "s.case"), nullptr);
    EXPECT_EQ(find_access_node(root, "s.case")->label, "Case");
    EXPECT_EQ(find_access_node(root, "s.missing"), nullptr);
    // Names and parsing round-trip for these actions, and an unknown name gives nullopt.
    for (AccessAction action : {AccessAction::Activate, AccessAction::SetValue, AccessAction::Focus})
        EXPECT_EQ(parse_access_action(access_action_name(action)), action);
    EXPECT_EQ(parse_access_action("press"), std::nullopt);
}

ContextMenu open_menu() {
    ContextMenu menu;
    menu.push({"rename", "Rename", false});
    menu.push({"delete", "Delete", true});
    menu.open_at_clamped({100, 100}, {0, 0, 800, 600});
    return menu;
}

TEST(ContextMenuAccess, ListsItsItemsAndChoosesTheOneAnActionNames) {
    ContextMenu menu = open_menu();
    // Hovering item 1 highlights it, and the tree reports the highlight as selected.
    menu.handle_event(PointerMove{menu.item_rect(1).centre()});
    const AccessNode tree = menu.accessibility();
    EXPECT_EQ(tree.role, AccessRole::Menu);
    EXPECT_EQ(tree.rect, menu.box());
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].label, "Rename");
    EXPECT_EQ(tree.children[0].id, "context-menu:item:0");
    EXPECT_EQ(tree.children[1].rect, menu.item_rect(1));
    EXPECT_FALSE(tree.children[0].selected);
    EXPECT_TRUE(tree.children[1].selected);  // highlighted

    // Ids past the last item, empty, with trailing junk, negative or from another namespace are
    // all ignored and leave the menu open. The index after the prefix has to parse whole and name
    // an existing item.
    for (const char* id : {"context-menu:item:2", "context-menu:item:", "context-menu:item:1x",
                           "context-menu:item:-1", "pdf.open"}) {
        EXPECT_EQ(menu.perform_semantic_action(id, AccessAction::Activate).kind,
                  ContextMenuOutcome::Kind::NotConsumed)
            << id;
        EXPECT_TRUE(menu.is_open()) << id;
    }
    const ContextMenuOutcome chosen =
        menu.perform_semantic_action("context-menu:item:1", AccessAction::Activate);
    EXPECT_EQ(chosen, (ContextMenuOutcome{ContextMenuOutcome::Kind::Chosen, "delete"}));
    EXPECT_FALSE(menu.is_open());
    // After a choice the menu is closed, so the same call is no longer consumed.
    EXPECT_EQ(menu.perform_semantic_action("context-menu:item:0", AccessAction::Activate).kind,
              ContextMenuOutcome::Kind::NotConsumed);
}

TEST(ContextMenuAccess, RailMenuItemChosenByAnActionQueuesItsOutcome) {
    // begin_frame gets the rail's rect from (0,40) to (144,640), a count of 3 and the same scale
    // the constructor got.
    PageSidebar rail(1.2941176470588236, "PAGES", "Import…");
    rail.begin_frame({0, 40, 144, 640}, 3, 1.2941176470588236);
    // No menu is open yet, so the menu action is refused.
    EXPECT_FALSE(rail.perform_menu_action("context-menu:item:0", AccessAction::Activate));
    // A right-press on the second thumbnail opens that page's menu.
    rail.on_right_press(rail.thumb_rects().at(1).centre());
    ASSERT_TRUE(rail.menu_open());
    // Duplicate, Delete, Move up, Move down: item 1 deletes the second page.
    EXPECT_EQ(rail.menu().accessibility().children.at(1).label, "Delete page");
    EXPECT_TRUE(rail.perform_menu_action("context-menu:item:1", AccessAction::Activate));
    EXPECT_FALSE(rail.menu_open());
    // The choice becomes one queued RailOutcome for page index 1, read back with take_outcomes.
    EXPECT_EQ(rail.take_outcomes(), std::vector<RailOutcome>{RailOutcome::delete_page(1)});
}

}  // namespace
}  // namespace kesa_ui
