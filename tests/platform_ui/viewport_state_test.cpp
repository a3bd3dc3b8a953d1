/*
 * Checks ViewportState, which maps content coordinates to the screen through a zoom, a scroll
 * offset and a margin, clamping zoom to its bounds and scroll to the content extent. Content
 * narrower than the view plus its margins is centred horizontally; wider content is offset by the
 * margin and scrolls. Zoom changes anchor at a pointer or at the view centre, and fit_width_zoom
 * fills the width between the margins. The scrollbars draw, hit-test and drag a thumb whose travel
 * maps onto the scroll.
 */
#include "platform/ui/viewport_state.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

constexpr Rect kView{100, 50, 900, 650};  // 800 × 600
constexpr Size kLetter{612, 792};

// The viewer's configuration: zoom 0.25–6, margin 28.
ViewportState viewer_viewport(Size content = kLetter, Rect view = kView) {
    ViewportState viewport;
    viewport.with_zoom_bounds(0.25, 6.0).with_margin(28);
    viewport.set_rect(view);
    viewport.set_content_size(content);
    return viewport;
}

void expect_near(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

TEST(ViewportState, MapsContentWithMarginsAndCentresNarrowContent) {
    struct Case {
        const char* name;
        double zoom;
        Point scroll;
        Point content;
        Point screen;
    };
    const Case cases[] = {
        // 612 + 56 < 800: centred, offset (800 − 612) / 2 = 94.
        {"narrow at zoom 1", 1.0, {0, 0}, {0, 0}, {194, 78}},
        {"narrow, scrolled down", 1.0, {0, 100}, {10, 300}, {204, 278}},
        // 1224 + 56 ≥ 800: the margin offsets it, and it scrolls sideways.
        {"wide at zoom 2", 2.0, {0, 0}, {0, 0}, {128, 78}},
        {"wide, scrolled both ways", 2.0, {40, 500}, {100, 400}, {288, 378}},
    };
    for (const Case& c : cases) {
        ViewportState viewport = viewer_viewport();
        viewport.set_zoom(c.zoom);
        viewport.set_scroll(c.scroll);
        // For example, wide and scrolled: x = 100 + 28 + 2 · 100 − 40 = 288 and y = 50 + 28 + 2 ·
        // 400 − 500 = 378; narrow content adds the centring offset 94 instead of the margin.
        expect_near(viewport.content_point_to_screen(c.content), c.screen, c.name);
        expect_near(viewport.screen_to_content(c.screen), c.content, c.name);
    }
}

TEST(ViewportState, MappingRoundTripsAtEveryZoomAndScroll) {
    for (double zoom : {0.25, 0.8, 1.0, 1.37, 6.0}) {
        for (Point scroll : {Point{0, 0}, Point{123.5, 77.25}, Point{1e6, 1e6}}) {
            // Tall content makes the huge scroll clamp to a real limit rather than to zero; some
            // of the points lie outside the content and still map both ways.
            ViewportState viewport = viewer_viewport({612, 50000});
            viewport.set_zoom(zoom);
            viewport.set_scroll(scroll);
            for (Point p : {Point{0, 0}, Point{306, 10000}, Point{612.5, 49999}, Point{-20, -3}}) {
                const Point back = viewport.screen_to_content(viewport.content_point_to_screen(p));
                EXPECT_NEAR(back.x, p.x, 1e-9) << "zoom " << zoom;
                EXPECT_NEAR(back.y, p.y, 1e-9) << "zoom " << zoom;
            }
        }
    }
}

TEST(ViewportState, ClampsZoomToItsBoundsAndIgnoresNonsense) {
    struct Case {
        const char* name;
        void (*act)(ViewportState&);
        double zoom;
    };
    const Case cases[] = {
        {"set above the bound", [](ViewportState& v) { v.set_zoom(10); }, 6.0},
        {"set below the bound", [](ViewportState& v) { v.set_zoom(0.01); }, 0.25},
        {"zoom_by past the bound", [](ViewportState& v) { v.set_zoom(5); v.zoom_by(1.5); }, 6.0},
        {"zoom_at past the bound", [](ViewportState& v) { v.zoom_at(0.001, {300, 300}); }, 0.25},
        {"NaN zoom", [](ViewportState& v) { v.set_zoom(std::nan("")); }, 1.0},
        {"negative zoom", [](ViewportState& v) { v.set_zoom(-2); }, 1.0},
        {"zero factor", [](ViewportState& v) { v.zoom_by(0); }, 1.0},
        {"infinite factor",
         [](ViewportState& v) { v.zoom_at(std::numeric_limits<double>::infinity(), {}); }, 1.0},
    };
    // viewer_viewport leaves the zoom at 1, so the cases expecting 1.0 show that NaN, negative,
    // zero and infinite inputs are dropped, while finite out-of-range ones are clamped.
    for (const Case& c : cases) {
        ViewportState viewport = viewer_viewport();
        c.act(viewport);
        EXPECT_DOUBLE_EQ(viewport.zoom(), c.zoom) << c.name;
    }
    ViewportState tight;
    tight.set_zoom(3);
    tight.with_zoom_bounds(2, 0.5);  // given in the wrong order
    EXPECT_DOUBLE_EQ(tight.min_zoom(), 0.5);
    // Reversed bounds are swapped to 0.5–2, and the zoom of 3 set earlier is pulled down to the
    // new upper bound.
    EXPECT_DOUBLE_EQ(tight.zoom(), 2.0);
}

TEST(ViewportState, ScrollStaysBetweenZeroAndTheContentExtent) {
    ViewportState viewport = viewer_viewport();
    viewport.set_zoom(2);
    // 1224 + 56 − 800 across, 1584 + 56 − 600 down.
    EXPECT_EQ(viewport.max_scroll(), (Point{480, 1040}));
    viewport.set_scroll({-5, 5000});
    EXPECT_EQ(viewport.scroll(), (Point{0, 1040}));
    viewport.pan_by(100, -40);
    // From (0, 1040), panning by (100, −40) gives (100, 1000); the next pan is clamped to the
    // maximum.
    EXPECT_EQ(viewport.scroll(), (Point{100, 1000}));
    viewport.pan_by(1000, 1000);
    EXPECT_EQ(viewport.scroll(), (Point{480, 1040}));

    // Zooming out, shrinking the content or growing the view pulls it back in.
    viewport.set_zoom(1);
    // At zoom 1 the width 612 + 56 fits in 800, so the horizontal limit drops to 0.
    EXPECT_EQ(viewport.scroll(), (Point{0, 248}));  // 792 + 56 − 600
    viewport.set_content_size({612, 500});
    // 500 + 56 fits in the 600-high view, so no vertical scroll remains.
    EXPECT_EQ(viewport.scroll(), (Point{0, 0}));
    viewport.set_content_size({612, 2000});
    viewport.set_scroll({0, 1456});
    viewport.set_rect({100, 50, 900, 1050});
    // Content 2000 high allows 2056 − 600 = 1456; a view 1000 high lowers the limit to 2056 − 1000
    // = 1056, and the scroll follows.
    EXPECT_EQ(viewport.scroll(), (Point{0, 1056}));
}

TEST(ViewportState, ZoomAtKeepsThePointUnderThePointer) {
    struct Case {
        const char* name;
        double factor;
        Point screen;
    };
    const Case cases[] = {
        {"in at the middle", 1.5, {500, 350}},
        {"in near the top-left", 2.0, {140, 90}},
        {"out near the bottom", 1 / 1.15, {500, 600}},
        {"in by a wheel step", 1.15, {200, 400}},
    };
    for (const Case& c : cases) {
        // Tall content scrolled to its middle, so no zoom runs into a scroll limit.
        ViewportState viewport = viewer_viewport({612, 20000});
        viewport.set_zoom(1.5);
        viewport.set_scroll({100, 9000});
        // The content point under the pointer is taken before zooming and must map back to the
        // same screen point afterwards.
        const Point content = viewport.screen_to_content(c.screen);
        viewport.zoom_at(c.factor, c.screen);
        EXPECT_NEAR(viewport.zoom(), 1.5 * c.factor, 1e-12) << c.name;
        expect_near(viewport.content_point_to_screen(content), c.screen, c.name);
    }

    ViewportState viewport = viewer_viewport({612, 20000});
    viewport.set_scroll({0, 5000});
    const Point centre = viewport.screen_to_content(kView.centre());
    // zoom_by anchors at the view centre, (500, 350).
    viewport.zoom_by(1.15);
    expect_near(viewport.content_point_to_screen(centre), kView.centre(), "zoom_by keeps the centre");
}

TEST(ViewportState, FitWidthFillsTheViewInsideItsMargins) {
    struct Case {
        const char* name;
        Size content;
        Rect view;
        double zoom;
    };
    const Case cases[] = {
        {"letter page", kLetter, kView, (800 - 56) / 612.0},
        {"tiny page stops at the upper bound", {50, 50}, kView, 6.0},
        {"huge page stops at the lower bound", {10000, 100}, kView, 0.25},
        {"no content width keeps the zoom", {0, 792}, kView, 1.0},
        {"view no wider than its margins keeps the zoom", kLetter, {0, 0, 56, 600}, 1.0},
    };
    // For the Letter page the zoom is 744 / 612 ≈ 1.216. The tiny page would need 14.88 and the
    // huge one 0.0744, and both are clamped. No content width, or no room between the margins,
    // leaves the zoom at 1.
    for (const Case& c : cases) {
        const ViewportState viewport = viewer_viewport(c.content, c.view);
        EXPECT_NEAR(viewport.fit_width_zoom(), c.zoom, 1e-12) << c.name;
    }
}

TEST(ViewportState, ScrollThumbFollowsTheScrollAndCanBeDragged) {
    // 200 × 100 view over content ten times its height: the thumb is at its
    // minimum length, inside the right edge.
    ViewportState viewport;
    viewport.set_rect({0, 0, 200, 100});
    viewport.set_content_size({100, 1000});
    // Content 100 wide fits the 200-wide view, so there is no horizontal thumb.
    EXPECT_FALSE(viewport.scrollbar_thumb(ScrollAxis::Horizontal));
    // The thumb is 6 wide, at x 191–197, and 24 long, starting 3 from the top of a track that, by
    // the drag figures below, is 94 long.
    const Rect top{191, 3, 197, 27};
    EXPECT_EQ(viewport.scrollbar_thumb(ScrollAxis::Vertical), top);

    const Theme theme = Theme::light();
    for (bool at_end : {false, true}) {
        viewport.set_scroll({0, at_end ? 900.0 : 0.0});
        testing::Canvas canvas(200, 100);
        {
            Scene scene(canvas.cr());
            viewport.draw_scrollbars(scene, theme);
        }
        // x 194 runs through the thumb: at scroll 0 it covers y 10, at the maximum of 900 it
        // covers y 90; the middle of the view is never painted.
        EXPECT_EQ(canvas.painted(194, 10), !at_end);
        EXPECT_EQ(canvas.painted(194, 90), at_end);
        EXPECT_FALSE(canvas.painted(150, 50));
    }

    viewport.set_scroll({0, 0});
    const auto grab = viewport.scrollbar_hit({194, 10});
    ASSERT_TRUE(grab);
    EXPECT_FALSE(viewport.scrollbar_hit({150, 10}));
    // The thumb travels 94 − 24 = 70 pixels for 900 of scroll.
    viewport.drag_scrollbar(*grab, {194, 45});
    // Moving 35 of the 70 pixels of travel gives 35 / 70 · 900 = 450; dragging past the track
    // clamps to 900.
    EXPECT_NEAR(viewport.scroll().y, 450, 1e-9);
    viewport.drag_scrollbar(*grab, {194, 400});
    EXPECT_NEAR(viewport.scroll().y, 900, 1e-9);
}

}  // namespace
}  // namespace kesa_ui
