/*
 * Tests the selection HUD, a panel holding a copy control, a row of colour swatches and a note
 * control placed next to a text selection. layout is a static, pure function of the selection,
 * swatch count and bounds, so the tests call it directly. hit maps a point in that layout to a
 * HudChoice. draw paints the panel and must return the same geometry that layout computes.
 */
#include "platform/ui/selection_hud.h"

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui::reader_hud {
namespace {

// The whole 800 × 600 canvas, which the panel must never leave.
constexpr Rect kBounds{0, 0, 800, 600};

TEST(SelectionHud, SitsCentredAboveTheSelectionOrBelowItInsideTheBounds) {
    TextRenderer text;
    struct Case {
        const char* name;
        Rect selection;
        bool above;
    };
    // A selection at y 10 leaves too little room above, so the panel goes below it. One spanning
    // the full height has room on neither side, yet the panel must still fit inside the bounds.
    const Case cases[] = {
        {"room above", {300, 200, 500, 230}, true},
        {"at the top", {300, 10, 500, 40}, false},
        {"at the right edge", {760, 300, 800, 320}, true},
        {"at the left edge", {0, 300, 30, 320}, true},
        {"covering the whole height", {100, 0, 700, 600}, false},
    };
    for (const Case& c : cases) {
        const SelectionHudHits hits = SelectionHud::layout(text, c.selection, 5, kBounds);
        EXPECT_GE(hits.box.x0, kBounds.x0) << c.name;
        EXPECT_LE(hits.box.x1, kBounds.x1) << c.name;
        EXPECT_GE(hits.box.y0, kBounds.y0) << c.name;
        EXPECT_LE(hits.box.y1, kBounds.y1) << c.name;
        if (c.above) {
            // Above means the panel's bottom edge sits exactly kGap above the selection's top.
            EXPECT_NEAR(hits.box.y1, c.selection.y0 - SelectionHud::kGap, 1e-9) << c.name;
        } else {
            // Below means the panel starts at the selection's bottom unless that overflows. For
            // the full-height case selection.y1 is 600, so min gives 600 − height and the panel
            // ends on the bounds' bottom edge.
            EXPECT_GE(hits.box.y0, std::min(c.selection.y1, kBounds.y1 - hits.box.height()) - 1e-9) << c.name;
        }
        // A swatch count of 5 yields five colour rects.
        ASSERT_EQ(hits.colors.size(), 5u) << c.name;
    }
    const SelectionHudHits centred = SelectionHud::layout(text, {300, 200, 500, 230}, 5, kBounds);
    // The selection spans x 300 to 500, so a centred panel has its centre at x 400.
    EXPECT_NEAR(centred.box.centre().x, 400, 1e-9);
}

TEST(SelectionHud, HitNamesTheControlUnderThePoint) {
    TextRenderer text;
    const SelectionHudHits hits = SelectionHud::layout(text, {300, 200, 500, 230}, 5, kBounds);
    struct Case {
        const char* name;
        Point at;
        std::optional<HudChoice> expected;
    };
    // A point inside the panel but on no control gives Inside. The point (400, 215) lies in the
    // selection below the panel and gives nothing.
    const Case cases[] = {
        {"copy", hits.copy.centre(), HudChoice{HudChoice::Kind::Copy}},
        {"first colour", hits.colors[0].centre(), HudChoice{HudChoice::Kind::Color, 0}},
        {"last colour", hits.colors[4].centre(), HudChoice{HudChoice::Kind::Color, 4}},
        {"note", hits.note.centre(), HudChoice{HudChoice::Kind::Note}},
        {"panel edge", {hits.box.x0 + 1, hits.box.y0 + 1}, HudChoice{HudChoice::Kind::Inside}},
        {"outside", {hits.box.x0 - 1, hits.box.centre().y}, std::nullopt},
        {"the selection below", {400, 215}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionHud::hit(hits, c.at), c.expected) << c.name;
}

TEST(SelectionHud, DrawsEachColourDotAndReturnsItsLayout) {
    const Theme theme = Theme::light();
    TextRenderer text;
    const Color colors[] = {theme.colors.yellow, theme.colors.green, theme.colors.pink, theme.colors.blue,
                            theme.colors.purple};
    testing::Canvas canvas(800, 600);
    SelectionHudHits hits;
    {
        Scene scene(canvas.cr());
        // The Scene is scoped so it ends before pixels are read back from the canvas.
        hits = SelectionHud::draw(scene, text, theme, {300, 200, 500, 230}, std::nullopt, colors, 2, kBounds);
    }
    // Drawing with five colours must produce the same panel box as layout with a count of 5.
    EXPECT_EQ(hits.box, SelectionHud::layout(text, {300, 200, 500, 230}, 5, kBounds).box);
    for (std::size_t i = 0; i < 5; ++i) {
        const Point centre = hits.colors[i].centre();
        // Each swatch's centre pixel is exactly its own colour.
        EXPECT_EQ(canvas.at(int(centre.x), int(centre.y)), testing::rgba255(colors[i])) << i;
    }
    // Two pixels in from the left edge at mid-height, the panel shows the theme's chrome colour.
    EXPECT_EQ(canvas.at(int(hits.box.x0) + 2, int(hits.box.centre().y)),
              testing::rgba255(theme.colors.chrome));
}

}  // namespace
}  // namespace kesa_ui::reader_hud
