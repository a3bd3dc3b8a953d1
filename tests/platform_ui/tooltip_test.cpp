/*
 * Checks the tooltip's hover delay and placement. Tooltip shows a region's text only once
 * set_region has reported the same rectangle and text for 120 ms, judging by the ticks tested
 * here. needs_frame stays true while that wait runs, so the caller keeps ticking.
 * hover_tooltip_rect places the pill inside the bounds, either below the region or above it.
 */
#include "platform/ui/tooltip.h"

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

const TooltipRegion kOpen{{10, 10, 44, 44}, "Open a PDF…  (Ctrl O)"};
const TooltipRegion kSave{{52, 10, 86, 44}, "Save annotated PDF…  (Ctrl S)"};

TEST(Tooltip, ShowsAfterThePointerRestsOnOneRegion) {
    Clock clock = Clock::manual();
    Tooltip tooltip;
    // With no region nothing shows and no frames are asked for.
    EXPECT_FALSE(tooltip.tick(clock.now()));
    EXPECT_FALSE(tooltip.needs_frame(clock.now()));

    tooltip.set_region(kOpen, clock.now());
    clock.advance(Millis(119));
    EXPECT_FALSE(tooltip.tick(clock.now()));
    EXPECT_TRUE(tooltip.needs_frame(clock.now()));
    // Reporting the same region every frame does not restart the wait.
    tooltip.set_region(kOpen, clock.now());
    clock.advance(Millis(1));
    // 119 + 1 ms after the first report it shows, and once shown it needs no further frames.
    EXPECT_TRUE(tooltip.tick(clock.now()));
    EXPECT_FALSE(tooltip.needs_frame(clock.now()));

    // Another region restarts the delay; so does the same rectangle with other text.
    tooltip.set_region(kSave, clock.now());
    clock.advance(Millis(60));
    EXPECT_FALSE(tooltip.tick(clock.now()));
    TooltipRegion relabelled = kSave;
    relabelled.text = "Save";
    tooltip.set_region(relabelled, clock.now());
    clock.advance(Millis(60));
    // Only 60 ms have passed since the relabel, though 120 since kSave arrived: the text change
    // restarted the wait.
    EXPECT_FALSE(tooltip.tick(clock.now()));
    clock.advance(Millis(60));
    EXPECT_TRUE(tooltip.tick(clock.now()));

    // Clearing the region hides the tooltip at once.
    tooltip.set_region(std::nullopt, clock.now());
    EXPECT_FALSE(tooltip.tick(clock.now()));
    EXPECT_FALSE(tooltip.needs_frame(clock.now()));
}

TEST(Tooltip, PillSitsBelowTheRegionOrAboveItAndStaysInBounds) {
    TextRenderer text;
    const Theme theme = Theme::light();
    const Rect bounds{0, 0, 400, 300};
    struct Case {
        const char* name;
        Rect region;
        bool below;
    };
    const Case cases[] = {
        {"room below", {180, 10, 214, 44}, true},
        {"at the bottom edge", {180, 270, 214, 300}, false},
        {"at the right edge", {380, 10, 400, 44}, true},
        {"at the left edge", {0, 100, 20, 120}, true},
    };
    for (const Case& c : cases) {
        // A region touching the bottom edge (y1 = 300) leaves no room below, so the pill goes
        // above it; regions at the side edges keep the pill below but still inside the bounds.
        const Rect pill = tooltip::hover_tooltip_rect(text, theme, c.region, kSave.text, bounds);
        EXPECT_GE(pill.x0, bounds.x0) << c.name;
        EXPECT_LE(pill.x1, bounds.x1) << c.name;
        EXPECT_GE(pill.y0, bounds.y0) << c.name;
        EXPECT_LE(pill.y1, bounds.y1) << c.name;
        if (c.below) {
            EXPECT_GE(pill.y0, c.region.y1) << c.name;
        } else {
            EXPECT_LE(pill.y1, c.region.y0) << c.name;
        }
    }
}

}  // namespace
}  // namespace kesa_ui
