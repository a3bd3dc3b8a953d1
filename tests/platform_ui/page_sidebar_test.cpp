/*
 * Exercises the page thumbnail rail: layout from the rail rectangle and page aspect, and the
 * visible band. It covers scrolling by wheel, by scrollbar and by dragging near an edge, plus
 * click selection, drag reordering, the per-page context menu, the import button and drawing. Each
 * test builds a sidebar with make_rail, which runs begin_frame once. Input goes through the press,
 * motion, release, wheel and escape handlers and tick, and the results are collected with
 * take_outcomes. A move is reported as move_page(from, gap), where gap counts positions in the
 * page order before the move.
 */
#include "platform/ui/page_sidebar.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {

// Lets gtest print a RailOutcome as its kind name and two page numbers; kNames is indexed by the
// kind's value, so it follows the enumerator order.
void PrintTo(const RailOutcome& o, std::ostream* os) {
    static const char* const kNames[] = {"select", "move", "duplicate", "delete", "import"};
    *os << kNames[static_cast<int>(o.kind)] << "(" << o.page << ", " << o.to << ")";
}

namespace {

using Outcomes = std::vector<RailOutcome>;

// The aspect given to the constructor and to most layouts, read as height over width: a 104-wide
// thumbnail is 104 × kLetter high.
constexpr double kLetter = 1.2941176470588236;
// Header 34 and footer 48 leave a scroll area from y 74 to 592; the column
// starts at 86, thumbnails start at x 28 and are 104 wide.
constexpr Rect kRail{0, 40, 144, 640};
constexpr double kAreaTop = 74;
constexpr double kAreaBottom = 592;
// 74 + kPadY gives 86, the top of the first thumbnail before any scroll.
constexpr double kColumnTop = kAreaTop + PageSidebar::kPadY;

// The constructor's aspect is the one a later non-number aspect falls back to, as the layout test
// shows.
PageSidebar make_rail(std::size_t pages, double aspect, Rect rail = kRail) {
    PageSidebar sidebar(kLetter, "PAGES", "Import…");
    sidebar.begin_frame(rail, pages, aspect);
    return sidebar;
}

// The centre of thumbnail i as currently laid out, including scroll; at() throws if i is past the
// page count.
Point centre_of(const PageSidebar& s, std::size_t i) { return s.thumb_rects().at(i).centre(); }

// Presses at `from`, moves to `to` in small steps (as a pointer does) and releases there.
Outcomes drag(PageSidebar& s, Point from, Point to) {
    s.on_press(from);
    // Ten evenly spaced motions cross the drag threshold early, and let edge zones and the drop
    // gap follow the path as a real pointer would.
    for (int step = 1; step <= 10; ++step)
        s.on_motion({from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10});
    s.on_release(to);
    return s.take_outcomes();
}

TEST(PageSidebar, LaysOutThumbnailsFromTheRailWidthAndAspect) {
    struct Case {
        const char* name;
        Rect rail;
        double aspect;
        Size thumb;
        bool add_button;
    };
    // Thumbnail width is the rail width less kLabelGutter and kRightMargin, e.g. 144 − 28 − 12 =
    // 104, or 56 for a rail 96 wide, and height is width × aspect. Aspects below kMinAspect are
    // raised to it, and NaN keeps the previous aspect. A rail only 140 high drops the add button,
    // so its scroll area runs to the rail's bottom.
    const Case cases[] = {
        {"letter at the initial width", kRail, kLetter, {104, 104 * kLetter}, true},
        {"narrowest rail", {0, 40, 96, 640}, kLetter, {56, 56 * kLetter}, true},
        {"widest rail, landscape", {0, 40, 280, 640}, 0.5, {240, 120}, true},
        {"aspect below the floor", kRail, 0.01, {104, 104 * PageSidebar::kMinAspect}, true},
        {"aspect that is no number keeps the last", kRail, std::nan(""), {104, 104 * kLetter}, true},
        {"too short for the add button", {0, 40, 144, 180}, kLetter, {104, 104 * kLetter}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageSidebar s = make_rail(3, c.aspect, c.rail);
        EXPECT_NEAR(s.thumb_size().width, c.thumb.width, 1e-9);
        EXPECT_NEAR(s.thumb_size().height, c.thumb.height, 1e-9);
        // Pitch is thumbnail height plus kGap; with aspect 1.25 that is 130 + 14 = 144.
        EXPECT_NEAR(s.pitch(), c.thumb.height + PageSidebar::kGap, 1e-9);
        EXPECT_EQ(s.header_rect(), (Rect{c.rail.x0, c.rail.y0, c.rail.x1, c.rail.y0 + PageSidebar::kHeaderHeight}));
        EXPECT_EQ(s.add_button_rect().has_value(), c.add_button);
        const double area_bottom = c.add_button ? c.rail.y1 - PageSidebar::kFooterHeight : c.rail.y1;
        EXPECT_EQ(s.scroll_area(), (Rect{c.rail.x0, s.header_rect().y1, c.rail.x1, area_bottom}));
        if (c.add_button) {
            EXPECT_GE(s.add_button_rect()->y0, area_bottom);
        }
        ASSERT_EQ(s.thumb_rects().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const Rect r = s.thumb_rects()[i];
            EXPECT_NEAR(r.x0, c.rail.x0 + PageSidebar::kLabelGutter, 1e-9) << i;
            EXPECT_NEAR(r.x1, c.rail.x1 - PageSidebar::kRightMargin, 1e-9) << i;
            EXPECT_NEAR(r.y0, s.scroll_area().y0 + PageSidebar::kPadY + double(i) * s.pitch(), 1e-9) << i;
            EXPECT_NEAR(r.height(), c.thumb.height, 1e-9) << i;
        }
    }
    // With no pages there are no rectangles and nothing to scroll.
    EXPECT_EQ(make_rail(0, kLetter).thumb_rects().size(), 0u);
    EXPECT_EQ(make_rail(0, kLetter).max_scroll(), 0.0);
}

TEST(PageSidebar, ListsTheThumbnailsInTheVisibleBand) {
    // Pitch 144: slots start at 86, 230, 374, 518, 662 …; the band is 78–588.
    PageSidebar s = make_rail(10, 1.25);
    // The band is the scroll area, 74 to 592, inset by 4 at top and bottom.
    EXPECT_EQ(s.visible_band(), (Rect{0, kAreaTop + 4, 144, kAreaBottom - 4}));
    auto indices = [&s] {
        std::vector<std::size_t> out;
        for (const RailThumb& t : s.visible_thumbs()) out.push_back(t.index);
        return out;
    };
    EXPECT_EQ(indices(), (std::vector<std::size_t>{0, 1, 2, 3}));
    // The partly hidden fourth thumbnail is reported clipped to the area.
    EXPECT_EQ(s.visible_thumbs().back().rect, (Rect{28, 518, 132, kAreaBottom}));

    // After scrolling 200, the first slot spans −114 to 16, above the band, and the fifth, 462 to
    // 592, comes into it.
    ASSERT_TRUE(s.on_wheel(200));
    EXPECT_NEAR(s.thumb_rects()[0].y0, kColumnTop - 200, 1e-9);
    EXPECT_EQ(indices(), (std::vector<std::size_t>{1, 2, 3, 4}));
    // A rectangle of the unscrolled column moves with the scroll.
    EXPECT_EQ(s.translated({28, 230, 132, 360}), (Rect{28, 30, 132, 160}));
}

TEST(PageSidebar, ClickSelectsThePageUnderThePointer) {
    PageSidebar s = make_rail(4, 1.25);
    const Rect second = s.thumb_rects()[1];
    struct Case {
        const char* name;
        Point press;
        Point release;
        Outcomes expected;
    };
    // Per the cases, motion below the threshold still counts as a click, and the page-number
    // gutter at x 8 belongs to the thumbnail's row. The gap below a thumbnail, the header and
    // points outside the rail select nothing.
    const Case cases[] = {
        {"on the thumbnail", second.centre(), second.centre(), {RailOutcome::select_page(1)}},
        {"jitter below the threshold", second.centre(), {second.centre().x + 3, second.centre().y - 2},
         {RailOutcome::select_page(1)}},
        {"on its page number", {8, second.y0 + 10}, {8, second.y0 + 10}, {RailOutcome::select_page(1)}},
        {"in the gap below it", {80, second.y1 + 5}, {80, second.y1 + 5}, {}},
        {"in the header", {80, 50}, {80, 50}, {}},
        {"outside the rail", {200, second.centre().y}, {200, second.centre().y}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.on_press(c.press);
        // Moving to the release point first checks that a short move does not start a drag.
        s.on_motion(c.release);
        EXPECT_FALSE(s.dragging());
        s.on_release(c.release);
        EXPECT_EQ(s.take_outcomes(), c.expected);
    }
}

TEST(PageSidebar, DragReordersWithTheGapInThePresentOrder) {
    // Aspect 0.5: thumbnails 52 high, pitch 66, slot centres at 112, 178, 244, 310, 376, 442.
    struct Case {
        const char* name;
        std::size_t pages;
        std::size_t from;
        double to_y;
        Outcomes expected;
    };
    // The gap is the count of slot centres above the pointer: y 100 is above 112, so gap 0; 320 is
    // past 310, so gap 4; 400 is past 376, so gap 5, which is also the end with five pages. For
    // page 2, gaps 2 and 3 both leave it in place, so y 260, past 244, emits nothing.
    const Case cases[] = {
        {"third page to the top", 6, 2, 100, {RailOutcome::move_page(2, 0)}},
        {"third page below the fifth", 6, 2, 400, {RailOutcome::move_page(2, 5)}},
        {"third page below the fifth and last", 5, 2, 400, {RailOutcome::move_page(2, 5)}},
        {"third page past the end", 5, 2, 585, {RailOutcome::move_page(2, 5)}},
        {"third page just past the fourth", 6, 2, 320, {RailOutcome::move_page(2, 4)}},
        {"first page below the second", 6, 0, 190, {RailOutcome::move_page(0, 2)}},
        {"last page above the one before it", 6, 5, 370, {RailOutcome::move_page(5, 4)}},
        {"back where it started", 6, 2, 260, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSidebar s = make_rail(c.pages, 0.5);
        const Point from = centre_of(s, c.from);
        EXPECT_EQ(drag(s, from, {from.x, c.to_y}), c.expected);
        EXPECT_FALSE(s.dragging());
    }
}

TEST(PageSidebar, DraggedThumbnailFollowsThePointerAndOthersMakeRoom) {
    PageSidebar s = make_rail(6, 0.5);
    const Point from = centre_of(s, 2);
    s.on_press(from);
    s.on_motion({from.x, from.y - 3});
    EXPECT_FALSE(s.dragging());  // not yet past the threshold
    s.on_motion({from.x + 10, 100});
    ASSERT_TRUE(s.dragging());
    EXPECT_EQ(s.dragged_index(), 2u);
    // y 100 lies above every slot centre, so the drop gap is 0, and hover is cleared while
    // dragging.
    EXPECT_EQ(s.drop_index(), 0u);
    EXPECT_EQ(s.hovered_index(), std::nullopt);
    // Pressed at its centre, so its centre stays under the pointer; it stays in the column.
    EXPECT_EQ(s.dragged_rect(), (Rect{28, 74, 132, 126}));
    // The dragged page's displaced rect is the floating one. Pages 0 and 1 shift down a pitch to
    // open gap 0, while pages after the original slot stay put.
    EXPECT_EQ(s.displaced_rect(2), *s.dragged_rect());
    EXPECT_EQ(s.displaced_rect(0), s.thumb_rects()[0].translated(0, s.pitch()));
    EXPECT_EQ(s.displaced_rect(1), s.thumb_rects()[1].translated(0, s.pitch()));
    EXPECT_EQ(s.displaced_rect(3), s.thumb_rects()[3]);

    s.on_motion({from.x, 400});
    // Gap 5 pulls pages 3 and 4 up a pitch into the vacated slot; page 1 returns and page 5 stays.
    EXPECT_EQ(s.drop_index(), 5u);
    EXPECT_EQ(s.displaced_rect(1), s.thumb_rects()[1]);
    EXPECT_EQ(s.displaced_rect(3), s.thumb_rects()[3].translated(0, -s.pitch()));
    EXPECT_EQ(s.displaced_rect(4), s.thumb_rects()[4].translated(0, -s.pitch()));
    EXPECT_EQ(s.displaced_rect(5), s.thumb_rects()[5]);

    // Over its own slot, or just below it, it stays where it is.
    for (double y : {244.0, 270.0}) {
        s.on_motion({from.x, y});
        // y 270 gives gap 3, which for page 2 is its own place, so it is reported as 2 and nothing
        // is displaced.
        EXPECT_EQ(s.drop_index(), 2u) << y;
        for (std::size_t i = 0; i < 6; ++i) {
            if (i != 2) {
                EXPECT_EQ(s.displaced_rect(i), s.thumb_rects()[i]) << y << " " << i;
            }
        }
    }
}

TEST(PageSidebar, EscapeCancelsADragWithoutAMove) {
    PageSidebar s = make_rail(6, 0.5);
    const Point from = centre_of(s, 2);
    s.on_press(from);
    s.on_motion({from.x, 100});
    ASSERT_TRUE(s.dragging());
    EXPECT_TRUE(s.on_escape());
    EXPECT_FALSE(s.dragging());
    // Cancelling restores the column at once.
    EXPECT_EQ(s.displaced_rect(0), s.thumb_rects()[0]);
    // After escape the held press is gone, so further motion starts no new drag and the release
    // emits no move.
    s.on_motion({from.x, 90});
    s.on_release({from.x, 90});
    EXPECT_EQ(s.take_outcomes(), Outcomes{});
    EXPECT_FALSE(s.on_escape());  // nothing left to cancel

    // Escape between press and release also drops the click.
    s.on_press(from);
    EXPECT_TRUE(s.on_escape());
    s.on_release(from);
    EXPECT_EQ(s.take_outcomes(), Outcomes{});
}

TEST(PageSidebar, WheelScrollsWithinTheColumn) {
    // Ten thumbnails of pitch 144: a column of 1450 in an area of 518.
    PageSidebar s = make_rail(10, 1.25);
    // 1450 − 518 = 932, the scroll that brings the column's end to the area's bottom.
    EXPECT_NEAR(s.max_scroll(), 932, 1e-9);
    struct Step {
        double dy;
        bool scrolled;
        double scroll;
    };
    // A wheel step that cannot move returns false: up at 0, down at the maximum, or NaN. A step of
    // 5000 clamps to 932.
    const Step steps[] = {
        {-40, false, 0}, {100, true, 100}, {5000, true, 932}, {1, false, 932}, {std::nan(""), false, 932},
        {-300, true, 632},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s.on_wheel(step.dy), step.scrolled) << step.dy;
        EXPECT_NEAR(s.scroll(), step.scroll, 1e-9) << step.dy;
        EXPECT_NEAR(s.thumb_rects()[0].y0, kColumnTop - step.scroll, 1e-9) << step.dy;
    }
    // Fewer pages or a taller rail shorten the scroll range and clamp the scroll.
    s.begin_frame(kRail, 4, 1.25);
    // Four pages make a column of 4 × 144 − 14 + 24 = 586, so the maximum drops to 586 − 518 = 68
    // and the scroll of 632 is clamped to it.
    EXPECT_NEAR(s.scroll(), 68, 1e-9);
    s.begin_frame({0, 40, 144, 900}, 4, 1.25);
    // The 900 rail leaves an area of 852 − 74 = 778, taller than the 586 column, so the scroll
    // returns to 0.
    EXPECT_EQ(s.scroll(), 0.0);
}

TEST(PageSidebar, ScrollThumbDragsTheColumnWithoutSelecting) {
    PageSidebar s = make_rail(10, 1.25);
    // A point inside the scrollbar near the top of the area, which at scroll 0 lies on its thumb.
    const Point thumb{144 - ViewportState::kScrollbarInset - 2, kAreaTop + 20};
    s.on_press(thumb);
    EXPECT_TRUE(s.on_motion({thumb.x, thumb.y + 100}));
    // Moving the thumb 100 scrolls the column by more than 100, since the thumb's track is shorter
    // than the column it scrolls.
    EXPECT_GT(s.scroll(), 100);
    s.on_release({thumb.x, thumb.y + 100});
    EXPECT_EQ(s.take_outcomes(), Outcomes{});
    EXPECT_FALSE(s.dragging());
}

TEST(PageSidebar, HoverFollowsThePointer) {
    PageSidebar s = make_rail(4, 1.25);
    EXPECT_TRUE(s.on_motion(centre_of(s, 1)));
    EXPECT_EQ(s.hovered_index(), 1u);
    // Returns whether the hovered index changed, and it has not here.
    EXPECT_FALSE(s.on_motion({centre_of(s, 1).x + 5, centre_of(s, 1).y}));  // same row, no redraw
    EXPECT_TRUE(s.on_motion({300, 300}));
    EXPECT_EQ(s.hovered_index(), std::nullopt);
    // Scrolling moves another thumbnail under a still pointer.
    PageSidebar tall = make_rail(10, 1.25);
    tall.on_motion(centre_of(tall, 0));
    // Scrolling one pitch brings thumbnail 1 under the unmoved pointer, and hover follows without
    // any motion event.
    tall.on_wheel(tall.pitch());
    EXPECT_EQ(tall.hovered_index(), 1u);
}

std::vector<std::string> item_ids(const PageSidebar& s) {
    std::vector<std::string> ids;
    for (const ContextMenuItem& item : s.menu().items()) ids.push_back(item.id);
    return ids;
}

TEST(PageSidebar, PageMenuOffersWhatThePageAllows) {
    const std::string dup = PageSidebar::kMenuDuplicate, del = PageSidebar::kMenuDelete,
                      up = PageSidebar::kMenuMoveUp, down = PageSidebar::kMenuMoveDown;
    struct Case {
        const char* name;
        std::size_t pages;
        std::size_t page;
        std::vector<std::string> ids;
    };
    // Move up is left out for the first page and move down for the last; a lone page offers only
    // duplicate, not even delete.
    const Case cases[] = {
        {"first page", 3, 0, {dup, del, down}},
        {"middle page", 3, 1, {dup, del, up, down}},
        {"last page", 3, 2, {dup, del, up}},
        {"only page", 1, 0, {dup}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSidebar s = make_rail(c.pages, 0.5);
        EXPECT_TRUE(s.on_right_press(centre_of(s, c.page)));
        ASSERT_TRUE(s.menu_open());
        EXPECT_EQ(s.menu_page(), c.page);
        EXPECT_EQ(item_ids(s), c.ids);
        // The menu box's origin is the right-press point.
        EXPECT_EQ(s.menu().box().origin(), centre_of(s, c.page));
    }
    PageSidebar s = make_rail(4, 0.5);
    s.on_right_press(centre_of(s, 1));
    std::vector<std::string> labels;
    for (const ContextMenuItem& item : s.menu().items()) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Duplicate page", "Delete page", "Move page up", "Move page down"}));

    // A right press off the thumbnails closes the menu and opens none.
    EXPECT_TRUE(s.on_right_press({80, 50}));
    EXPECT_FALSE(s.menu_open());
    EXPECT_FALSE(s.on_right_press({80, 50}));
}

TEST(PageSidebar, ChoosingAMenuItemEmitsItsOutcome) {
    struct Case {
        std::string id;
        RailOutcome expected;
    };
    // Move down from page 2 is gap 4, past page 3, because gaps count in the order before the
    // move.
    const Case cases[] = {
        {PageSidebar::kMenuDuplicate, RailOutcome::duplicate_page(2)},
        {PageSidebar::kMenuDelete, RailOutcome::delete_page(2)},
        {PageSidebar::kMenuMoveUp, RailOutcome::move_page(2, 1)},
        {PageSidebar::kMenuMoveDown, RailOutcome::move_page(2, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PageSidebar s = make_rail(5, 0.5);
        s.on_right_press(centre_of(s, 2));
        const auto& items = s.menu().items();
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == c.id; });
        ASSERT_NE(it, items.end());
        // The row centre comes from the menu's own layout, so the test does not depend on the
        // order of the items.
        const Point row = s.menu().item_rect(std::size_t(it - items.begin())).centre();
        EXPECT_TRUE(s.on_motion(row));  // highlights the row
        EXPECT_TRUE(s.on_press(row));
        s.on_release(row);
        EXPECT_EQ(s.take_outcomes(), Outcomes{c.expected});
        EXPECT_FALSE(s.menu_open());
    }
}

TEST(PageSidebar, MenuClosesWithoutActing) {
    auto open = [] {
        PageSidebar s = make_rail(5, 0.5);
        s.on_right_press(centre_of(s, 2));
        return s;
    };
    PageSidebar pressed_outside = open();
    const Point on_page = centre_of(pressed_outside, 0);
    EXPECT_TRUE(pressed_outside.on_press(on_page));  // closes the menu, selects nothing
    pressed_outside.on_release(on_page);
    EXPECT_FALSE(pressed_outside.menu_open());
    EXPECT_EQ(pressed_outside.take_outcomes(), Outcomes{});

    PageSidebar escaped = open();
    EXPECT_TRUE(escaped.on_escape());
    EXPECT_FALSE(escaped.menu_open());

    PageSidebar scrolled = open();
    // A wheel step closes the menu and still reports true.
    EXPECT_TRUE(scrolled.on_wheel(10));
    EXPECT_FALSE(scrolled.menu_open());

    // The page order changed under the menu (a collaborator deleted a page).
    PageSidebar shrunk = open();
    // begin_frame with a different page count closes the menu and emits nothing, even though page
    // 2 still exists.
    shrunk.begin_frame(kRail, 4, 0.5);
    EXPECT_FALSE(shrunk.menu_open());
    EXPECT_EQ(shrunk.take_outcomes(), Outcomes{});
}

TEST(PageSidebar, ADragWhosePageDisappearsIsDropped) {
    PageSidebar s = make_rail(6, 0.5);
    const Point from = centre_of(s, 5);
    s.on_press(from);
    s.on_motion({from.x, 100});
    ASSERT_TRUE(s.dragging());
    // The dragged page 5 is gone once there are only five pages, so begin_frame ends the drag and
    // the release emits no move.
    s.begin_frame(kRail, 5, 0.5);
    EXPECT_FALSE(s.dragging());
    s.on_release({from.x, 100});
    EXPECT_EQ(s.take_outcomes(), Outcomes{});
}

TEST(PageSidebar, AddButtonImportsOnAClick) {
    PageSidebar s = make_rail(3, 0.5);
    ASSERT_TRUE(s.add_button_rect());
    const Rect button = *s.add_button_rect();
    // The button is centred vertically in the footer: its bottom sits half of the footer's spare
    // height above the rail's bottom.
    EXPECT_EQ(button.y1, kRail.y1 - (PageSidebar::kFooterHeight - PageSidebar::kButtonHeight) / 2);
    EXPECT_TRUE(s.on_press(button.centre()));
    s.on_release(button.centre());
    EXPECT_EQ(s.take_outcomes(), Outcomes{RailOutcome::import_pages()});

    // Releasing away from the button cancels it.
    s.on_press(button.centre());
    s.on_motion({button.centre().x, 300});
    s.on_release({button.centre().x, 300});
    EXPECT_EQ(s.take_outcomes(), Outcomes{});
}

TEST(PageSidebar, DraggingNearAnEdgeScrollsTheList) {
    PageSidebar s = make_rail(10, 1.25);
    const Instant t0 = Clock::manual().now();
    const Point from = centre_of(s, 1);
    s.on_press(from);
    s.on_motion({from.x, 400});
    EXPECT_FALSE(s.needs_frame());  // mid-list: no scrolling

    // 30 into the 32 deep bottom zone: 720 × 30/32 = 675 px/s.
    s.on_motion({from.x, kAreaBottom - 2});
    ASSERT_TRUE(s.needs_frame());
    EXPECT_FALSE(s.tick(t0));  // the first tick starts the clock
    EXPECT_TRUE(s.tick(t0 + Millis(20)));
    // 20 ms at 675 px/s is 13.5.
    EXPECT_NEAR(s.scroll(), 13.5, 1e-9);
    EXPECT_TRUE(s.tick(t0 + Millis(1020)));  // a long gap counts as kMaxTickStep
    // The 1000 ms gap is capped at 0.05 s, adding 33.75.
    EXPECT_NEAR(s.scroll(), 13.5 + 675 * 0.05, 1e-9);

    Instant now = t0 + Millis(1020);
    // Ticks until scrolling stops. needs_frame turns false once the scroll reaches its maximum,
    // and the drop gap is then past the last page.
    for (int i = 0; i < 100 && s.needs_frame(); ++i) s.tick(now += Millis(16));
    EXPECT_FALSE(s.needs_frame());
    EXPECT_NEAR(s.scroll(), s.max_scroll(), 1e-9);
    EXPECT_EQ(s.drop_index(), 10u);

    // Back up at the top edge it scrolls the other way.
    s.on_motion({from.x, kAreaTop - 20});
    ASSERT_TRUE(s.needs_frame());
    s.tick(now += Millis(16));
    // The first tick's result goes unchecked; the second must move the scroll back up.
    EXPECT_TRUE(s.tick(now += Millis(16)));
    EXPECT_LT(s.scroll(), s.max_scroll());

    s.on_motion({from.x, kAreaBottom - 2});
    for (int i = 0; i < 100 && s.needs_frame(); ++i) s.tick(now += Millis(16));
    s.on_release({from.x, kAreaBottom - 2});
    // Scrolling back to the end and releasing there moves page 1 to gap 10, after all ten pages.
    EXPECT_EQ(s.take_outcomes(), Outcomes{RailOutcome::move_page(1, 10)});
    EXPECT_FALSE(s.needs_frame());
}

TEST(PageSidebar, DrawsTheScrollbarButtonAndMenuOnlyWhenShown) {
    TextRenderer text;
    const Theme theme = Theme::light();
    auto painted_in = [](testing::Canvas& canvas, const Rect& r) {
        return canvas.painted(int(r.centre().x), int(r.centre().y));
    };

    PageSidebar short_list = make_rail(2, 0.5);
    testing::Canvas plain(400, 700);
    Scene plain_scene(plain.cr());
    short_list.draw_scrollbar(plain_scene, theme);
    short_list.draw_menu(plain_scene, text, theme);
    short_list.draw_add_button(plain_scene, text, theme, {0, 0});
    // Two thumbnails 52 high fit in the area, so no scrollbar is drawn at x 138.
    EXPECT_FALSE(plain.painted(144 - 6, int(kAreaTop) + 30));  // nothing to scroll
    EXPECT_TRUE(painted_in(plain, *short_list.add_button_rect()));

    PageSidebar s = make_rail(10, 1.25);
    s.on_right_press(centre_of(s, 1));
    testing::Canvas canvas(400, 700);
    Scene scene(canvas.cr());
    s.draw_scrollbar(scene, theme);
    s.draw_menu(scene, text, theme);
    // Ten pages overflow the area, so the scrollbar appears, and the menu opened by the right
    // press is drawn as well.
    EXPECT_TRUE(canvas.painted(144 - 6, int(kAreaTop) + 30));
    EXPECT_TRUE(painted_in(canvas, s.menu().box()));

    // A rail 160 high is too short for the add button, so draw_add_button paints nothing where the
    // button would go.
    PageSidebar hidden = make_rail(2, 0.5, {0, 40, 144, 200});
    testing::Canvas empty(400, 700);
    Scene empty_scene(empty.cr());
    hidden.draw_add_button(empty_scene, text, theme, {0, 0});
    EXPECT_FALSE(empty.painted(72, 180));
}

}  // namespace
}  // namespace kesa_ui
