/*
 * Checks ViewState's layout and navigation: how relayout divides a window into toolbar, rail,
 * sidebar, search bar and document regions; how set_pages stacks pages into the viewport's
 * content; and how zoom, fit modes, paging and hit tests behave. Most tests build their state with
 * loaded_view, then call the free functions in sequence and read the regions, viewport and current
 * page back. Page indices are zero-based for page_screen_rect and visible_pages, while
 * current_page, go_to_page, page_at and screen_at use page numbers starting at 1.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "ui/view_state.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

// Lays out the window first, then loads `pages` pages of 612 × 792 points each.
ViewState loaded_view(std::size_t pages, double width = 1280, double height = 800) {
    ViewState v;
    v.document_loaded = true;
    relayout(v, {0, 0, width, height}, Tool::Select);
    set_pages(v, std::vector<kesa_ui::Size>(pages, {612, 792}), Tool::Select);
    return v;
}

// Gaps go only between pages: one page is exactly 792 high, and three pages are 3 × 792 + 2 × 22 =
// 2420.
TEST(ViewState, ContentStacksPagesWithGapsOnly22Between) {
    ViewState one = loaded_view(1);
    EXPECT_DOUBLE_EQ(one.viewport.content_size().height, 792);
    ViewState three = loaded_view(3);
    EXPECT_DOUBLE_EQ(three.viewport.content_size().height, 3 * 792 + 2 * 22);
    EXPECT_DOUBLE_EQ(three.viewport.content_size().width, 612);
}

// With the default 1280-wide window, the toolbar is 56 high, the rail takes 144 on the left, the
// sidebar takes 324 on the right, and the document gets 144 to 956.
TEST(ViewState, RegionsFollowPanelsAndScale) {
    ViewState v = loaded_view(2);
    const WindowRegions& r = v.regions;
    EXPECT_EQ(r.toolbar, (Rect{0, 0, 1280, 56}));
    EXPECT_EQ(r.rail, (Rect{0, 56, 144, 800}));
    EXPECT_EQ(r.sidebar, (Rect{1280 - 324, 56, 1280, 800}));
    EXPECT_EQ(r.document, (Rect{144, 56, 1280 - 324, 800}));

    v.search_open = true;
    v.ui_scale = 2.0;
    relayout(v, Tool::Select);
    // At ui_scale 2 the search bar is 92 high and the sidebar grows only by 1.25 (to 405), while
    // the document still starts below a 56-high toolbar plus the search bar.
    EXPECT_DOUBLE_EQ(v.regions.search_bar.height(), 92);
    EXPECT_DOUBLE_EQ(v.regions.sidebar.width(), 324 * 1.25);
    EXPECT_DOUBLE_EQ(v.regions.document.y0, 56 + 92);

    // Without a loaded document neither panel takes space, and the document fills everything below
    // the toolbar.
    ViewState empty;
    relayout(empty, {0, 0, 1280, 800}, Tool::Select);
    EXPECT_TRUE(empty.regions.rail.is_empty());
    EXPECT_TRUE(empty.regions.sidebar.is_empty());
    EXPECT_EQ(empty.regions.document, (Rect{0, 56, 1280, 800}));
}

TEST(ViewState, NarrowModeFlipsThePanelsOnlyWhenItChanges) {
    ViewState v = loaded_view(2, 900);
    EXPECT_FALSE(*v.narrow);
    EXPECT_TRUE(v.rail_visible && v.sidebar_visible);
    // The narrow threshold lies between 899 and 900; crossing it hides both panels.
    relayout(v, {0, 0, 899, 800}, Tool::Select);
    EXPECT_TRUE(*v.narrow);
    EXPECT_FALSE(v.rail_visible || v.sidebar_visible);
    // Within narrow mode the user's choice holds across layouts.
    toggle_sidebar(v, Tool::Select);
    // In narrow mode an open sidebar overlays the document instead of taking width from it, so the
    // document keeps all 850.
    relayout(v, {0, 0, 850, 800}, Tool::Select);
    EXPECT_TRUE(v.sidebar_visible);
    EXPECT_TRUE(v.regions.sidebar_overlays);
    EXPECT_DOUBLE_EQ(v.regions.document.width(), 850);
    // Crossing back to wide mode shows both panels again, whatever was chosen while narrow.
    relayout(v, {0, 0, 900, 800}, Tool::Select);
    EXPECT_TRUE(v.rail_visible && v.sidebar_visible);
    EXPECT_FALSE(v.regions.sidebar_overlays);
}

TEST(ViewState, NarrowToggleOfOnePanelClosesTheOther) {
    ViewState v = loaded_view(2, 800);
    toggle_rail(v, Tool::Select);
    EXPECT_TRUE(v.rail_visible);
    toggle_sidebar(v, Tool::Select);
    EXPECT_TRUE(v.sidebar_visible);
    EXPECT_FALSE(v.rail_visible);
    // Closing the sidebar does not bring back the rail it displaced.
    toggle_sidebar(v, Tool::Select);
    EXPECT_FALSE(v.sidebar_visible);
    EXPECT_FALSE(v.rail_visible);
}

TEST(ViewState, ZoomStaysWithinBoundsAndFitKeepsTheZoomWhenThereIsNoRoom) {
    ViewState v = loaded_view(3);
    const double fit = v.viewport.zoom();
    // The fit-page zoom for this window is (800 − 56 − 56) / 792 = 688 / 792 ≈ 0.869.
    EXPECT_NEAR(fit, (800 - 56 - 56) / 792.0, 1e-9);
    zoom_by(v, kZoomStep);
    // One step in and one step out must return to the fit zoom within 1e-12, but the mode becomes
    // Custom.
    zoom_by(v, 1 / kZoomStep);
    EXPECT_NEAR(v.viewport.zoom(), fit, 1e-12);
    EXPECT_EQ(v.zoom_mode.kind, ZoomModeKind::Custom);
    // Forty steps in and eighty steps out are more than enough to reach each bound, so zoom is
    // clamped at kMaxZoom and kMinZoom.
    for (int i = 0; i < 40; ++i) zoom_by(v, kZoomStep);
    EXPECT_DOUBLE_EQ(v.viewport.zoom(), kMaxZoom);
    for (int i = 0; i < 80; ++i) zoom_by(v, 1 / kZoomStep);
    EXPECT_DOUBLE_EQ(v.viewport.zoom(), kMinZoom);

    fit_page(v);
    const double before = v.viewport.zoom();
    // A 50-high document area leaves no room to fit a page, so fit-page keeps the previous zoom
    // instead of computing a degenerate one.
    relayout(v, {0, 0, 1280, 56 + 50}, Tool::Select);  // a document area 50 high
    EXPECT_DOUBLE_EQ(v.viewport.zoom(), before);
    fit_width(v);
    EXPECT_EQ(v.zoom_mode.kind, ZoomModeKind::FitWidth);
    toggle_fit(v);
    EXPECT_EQ(v.zoom_mode.kind, ZoomModeKind::FitPage);
    toggle_fit(v);
    EXPECT_EQ(v.zoom_mode.kind, ZoomModeKind::FitWidth);
}

TEST(ViewState, FitWidthLeavesNothingToScrollSideways) {
    // Uneven widths check that fit-width leaves no sideways scroll from rounding.
    for (double width : {1280.0, 1111.0, 937.0}) {
        SCOPED_TRACE(width);
        ViewState v = loaded_view(3, width);
        fit_width(v);
        EXPECT_EQ(v.viewport.max_scroll().x, 0.0);
        EXPECT_FALSE(v.viewport.scrollbar_thumb(kesa_ui::ScrollAxis::Horizontal));
    }
}

TEST(ViewState, GoToPageClampsAndTheCurrentPageIsTheNearestPitch) {
    ViewState v = loaded_view(5);
    // Page numbers are clamped into 1..5, and previous_page stays at 1 on the first page.
    go_to_page(v, 0);
    EXPECT_EQ(v.current_page, 1u);
    go_to_page(v, 99);
    EXPECT_EQ(v.current_page, 5u);
    previous_page(v);
    EXPECT_EQ(v.current_page, 4u);
    go_to_page(v, 1);
    previous_page(v);
    EXPECT_EQ(v.current_page, 1u);

    // Scrolled so the document top sits just before / after the middle of the
    // first pitch: nearest, not floor.
    const double z = v.viewport.zoom();
    // One pitch is a page plus one gap, both scaled by the zoom.
    const double pitch = (792 + 22) * z;
    // 28 plus 0.49 of a pitch rounds to the first page, and 0.51 rounds to the second, so the
    // current page is chosen by nearest pitch, not by floor.
    v.viewport.set_scroll({0, 28 + pitch * 0.49});
    update_current_page(v);
    EXPECT_EQ(v.current_page, 1u);
    v.viewport.set_scroll({0, 28 + pitch * 0.51});
    update_current_page(v);
    EXPECT_EQ(v.current_page, 2u);
}

TEST(ViewState, PageAtFindsPagesAndRejectsGapsAndMargins) {
    ViewState v = loaded_view(3);
    // Index 1 is the second page; page_at reports it as page 2, with page coordinates equal to the
    // screen offset divided by the zoom.
    const Rect second = page_screen_rect(v, 1);
    const auto hit = page_at(v, {second.x0 + 10, second.y0 + 20});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->page, 2u);
    EXPECT_NEAR(hit->x, 10 / v.viewport.zoom(), 1e-9);
    EXPECT_NEAR(hit->y, 20 / v.viewport.zoom(), 1e-9);
    EXPECT_FALSE(page_at(v, {second.x0 + 10, second.y0 - 5}));  // the gap above it
    EXPECT_FALSE(page_at(v, {second.x0 - 5, second.y0 + 20}));  // left of the pages
    // screen_at takes the page number 2, so the round trip lands on the original screen point.
    const auto round_trip = screen_at(v, 2, {hit->x, hit->y});
    EXPECT_NEAR(round_trip.x, second.x0 + 10, 1e-9);
    EXPECT_NEAR(round_trip.y, second.y0 + 20, 1e-9);
}

TEST(ViewState, RailWidthStopsAtItsBounds) {
    ViewState v = loaded_view(1);
    // Requests outside the range are clamped to 96 and 280.
    set_rail_width(v, 20, Tool::Select);
    EXPECT_DOUBLE_EQ(v.regions.rail.width(), 96);
    set_rail_width(v, 500, Tool::Select);
    EXPECT_DOUBLE_EQ(v.regions.rail.width(), 280);
}

}  // namespace
}  // namespace pdf_viewer::ui

namespace pdf_viewer::ui {
namespace {

// A landscape page among portrait ones keeps its own size: stacked in order,
// centred in the column, and a point on it maps to its own page units.
TEST(ViewState, EachPageHasItsOwnCard) {
    ViewState v;
    v.document_loaded = true;
    relayout(v, {0, 0, 1280, 800}, Tool::Select);
    set_pages(v, {{612, 792}, {792, 612}, {612, 792}}, Tool::Select);
    // The content is as wide as the widest page (792), and its height adds each page's own height
    // plus two gaps: 2238.
    EXPECT_DOUBLE_EQ(v.viewport.content_size().width, 792);
    EXPECT_DOUBLE_EQ(v.viewport.content_size().height, 792 + 22 + 612 + 22 + 792);
    const double z = v.viewport.zoom();
    const kesa_ui::Rect portrait = page_screen_rect(v, 0);
    const kesa_ui::Rect landscape = page_screen_rect(v, 1);
    EXPECT_NEAR(portrait.width(), 612 * z, 1e-9);
    EXPECT_NEAR(landscape.width(), 792 * z, 1e-9);
    EXPECT_NEAR(landscape.height(), 612 * z, 1e-9);
    EXPECT_NEAR(landscape.y0 - portrait.y1, 22 * z, 1e-9);
    EXPECT_NEAR(portrait.centre().x, landscape.centre().x, 1e-9);

    // A point 700 units along the landscape page is on it; on a portrait page it would be past the edge.
    const kesa_ui::Point p = screen_at(v, 2, {700, 300});
    const auto at = page_at(v, p);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->page, 2u);
    EXPECT_NEAR(at->x, 700, 1e-6);
    EXPECT_NEAR(at->y, 300, 1e-6);
    EXPECT_FALSE(page_at(v, screen_at(v, 1, {700, 300})).has_value());

    go_to_page(v, 3);
    EXPECT_EQ(v.current_page, 3u);
    // Going to page 3 puts the top of index 2 at the document top plus the viewport margin, within
    // one pixel; visible_pages then includes index 2 but not index 0.
    EXPECT_NEAR(page_screen_rect(v, 2).y0, v.regions.document.y0 + v.viewport.margin(), 1.0);
    const auto shown = visible_pages(v);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2u), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 0u), shown.end());
}

}  // namespace
}  // namespace pdf_viewer::ui
