/*
 * Tests ContextMenu by itself: opening clamped to the window bounds, and pointer, keyboard and
 * wheel input reported as ContextMenuOutcome kinds. It also covers how items pushed while the menu
 * is open wait for the next open, and the error colour used for destructive labels. Each menu here
 * is built by pushing items and then calling open_at_clamped.
 */
#include "platform/ui/context_menu.h"

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

using Kind = ContextMenuOutcome::Kind;

// Window bounds as x0, y0, x1, y1; every menu in these tests opens inside them.
constexpr Rect kWindow{0, 0, 800, 600};

ContextMenu open_menu(Point at, std::initializer_list<ContextMenuItem> items) {
    ContextMenu menu;
    for (const ContextMenuItem& item : items) menu.push(item);
    menu.open_at_clamped(at, kWindow);
    return menu;
}

ContextMenu delete_menu(Point at = {100, 100}) {
    return open_menu(at, {{"rename", "Rename", false}, {"delete", "Delete", true}});
}

// A bare key press with no text and no modifiers.
Event key(const char* name) { return Key{name, "", kModNone, false}; }

TEST(ContextMenu, OpensAtThePointKeptInsideTheBounds) {
    struct Case {
        const char* name;
        Point at;
    };
    // Points in the middle, at the corner, past the right edge and before the origin; each must
    // leave the whole box inside kWindow.
    const Case cases[] = {
        {"middle", {300, 200}},
        {"bottom-right corner", {795, 598}},
        {"past the right edge", {2000, 10}},
        {"above and left of the bounds", {-50, -50}},
    };
    for (const Case& c : cases) {
        const ContextMenu menu = delete_menu(c.at);
        const Rect box = menu.box();
        ASSERT_TRUE(menu.is_open()) << c.name;
        EXPECT_GE(box.x0, kWindow.x0) << c.name;
        EXPECT_GE(box.y0, kWindow.y0) << c.name;
        EXPECT_LE(box.x1, kWindow.x1) << c.name;
        EXPECT_LE(box.y1, kWindow.y1) << c.name;
        // The height depends only on the item count: two rows plus padding above and below.
        EXPECT_NEAR(box.height(), 2 * ContextMenu::kRowHeight + 2 * ContextMenu::kPadY, 1e-9) << c.name;
    }
    // A point with room to spare becomes the origin unchanged.
    EXPECT_EQ(delete_menu({300, 200}).box().origin(), (Point{300, 200}));

    ContextMenu empty;
    empty.open_at_clamped({10, 10}, kWindow);
    // A menu with no items does not open.
    EXPECT_FALSE(empty.is_open());
}

TEST(ContextMenu, PointerChoosesAnItemOrDismisses) {
    ContextMenu menu = delete_menu();
    const Point on_delete = menu.item_rect(1).centre();
    // Hovering only moves the highlight, so it is Consumed rather than a choice.
    EXPECT_EQ(menu.handle_event(PointerMove{on_delete}).kind, Kind::Consumed);
    EXPECT_EQ(menu.highlighted(), 1u);
    EXPECT_EQ(menu.handle_event(PointerPress{on_delete, 1, 1}), (ContextMenuOutcome{Kind::Chosen, "delete"}));
    EXPECT_FALSE(menu.is_open());
    // A choice empties the items as well as closing the menu.
    EXPECT_TRUE(menu.items().empty());
    // A closed menu lets everything through.
    EXPECT_EQ(menu.handle_event(PointerPress{on_delete, 1, 1}).kind, Kind::NotConsumed);

    ContextMenu outside = delete_menu();
    // A move outside the menu passes through; a press outside closes it as Dismissed.
    EXPECT_EQ(outside.handle_event(PointerMove{{600, 500}}).kind, Kind::NotConsumed);
    EXPECT_EQ(outside.handle_event(PointerPress{{600, 500}, 1, 1}).kind, Kind::Dismissed);
    EXPECT_FALSE(outside.is_open());

    // The padding above the first row is inside the box but no item.
    ContextMenu padding = delete_menu();
    const Point pad{padding.box().x0 + 20, padding.box().y0 + 2};
    // A press on the padding is swallowed without choosing an item or closing the menu.
    EXPECT_EQ(padding.handle_event(PointerPress{pad, 1, 1}).kind, Kind::Consumed);
    EXPECT_TRUE(padding.is_open());
}

TEST(ContextMenu, KeyboardNavigatesChoosesAndEscapes) {
    ContextMenu menu = delete_menu();
    EXPECT_EQ(menu.handle_event(key("Return")).kind, Kind::Consumed);  // nothing highlighted yet
    menu.handle_event(key("Down"));
    menu.handle_event(key("Down"));
    menu.handle_event(key("Down"));  // wraps to the first
    EXPECT_EQ(menu.highlighted(), 0u);
    menu.handle_event(key("Up"));
    EXPECT_EQ(menu.highlighted(), 1u);
    // Up from item 0 wraps to the last item, and Return then chooses it.
    EXPECT_EQ(menu.handle_event(key("Return")), (ContextMenuOutcome{Kind::Chosen, "delete"}));

    ContextMenu escaped = delete_menu();
    // Keys with no binding are swallowed while the menu is open.
    EXPECT_EQ(escaped.handle_event(key("s")).kind, Kind::Consumed);
    EXPECT_EQ(escaped.handle_event(key("Escape")).kind, Kind::Dismissed);
    EXPECT_FALSE(escaped.is_open());

    ContextMenu scrolled = delete_menu();
    // Any wheel motion closes the menu.
    EXPECT_EQ(scrolled.handle_event(Wheel{0, 1, WheelUnit::Line}).kind, Kind::Dismissed);
}

TEST(ContextMenu, ItemsPushedWhileOpenBelongToTheNextMenu) {
    ContextMenu menu = delete_menu();
    // Items pushed while the menu is open do not change the current list; the next open replaces
    // it with only the pushed items.
    menu.push({"delete-signature", "Delete", true});
    EXPECT_EQ(menu.items().size(), 2u);
    menu.open_at_clamped({10, 10}, kWindow);
    ASSERT_EQ(menu.items().size(), 1u);
    EXPECT_EQ(menu.items()[0].id, "delete-signature");
    // An item's access id is the prefix followed by its row index.
    EXPECT_EQ(ContextMenu::item_access_id(0), "context-menu:item:0");
}

TEST(ContextMenu, DrawsDestructiveLabelsInTheErrorColour) {
    const Theme theme = Theme::light();
    TextRenderer text;
    // The label is solid blocks, so its pixels carry the exact label colour.
    ContextMenu menu = open_menu({10, 10}, {{"delete", "████", true}});
    testing::Canvas canvas(300, 100);
    {
        Scene scene(canvas.cr());
        menu.draw(scene, text, theme);
    }
    // Somewhere along the label's row a pixel carries the error colour.
    const Rect row = menu.item_rect(0);
    bool found = false;
    // Scans the row's middle line for one pixel that exactly matches the error colour.
    for (int x = int(row.x0); x < int(row.x1) && !found; ++x)
        found = canvas.at(x, int(row.centre().y)) == testing::rgba255(theme.colors.error);
    EXPECT_TRUE(found);
    // Near the row's right end the pixel is the surface colour, so the error colour marks the
    // label and not the whole row.
    EXPECT_EQ(canvas.at(int(row.x1) - 3, int(row.centre().y)), testing::rgba255(theme.colors.surface));
}

}  // namespace
}  // namespace kesa_ui
