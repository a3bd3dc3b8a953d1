/*
 * Checks ToggleGroup geometry and painting. item_rects splits a rectangle into equal, touching
 * item rectangles, and hit maps a point to an item index. paint draws the selected item raised on
 * a recessed track and returns the rectangles it used.
 */
#include "platform/ui/toggle_group.h"

#include <string_view>

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

TEST(ToggleGroup, ItemsTileTheRectangleInEqualWidths) {
    // 324 wide over 3 items is 108 each: edges at 10, 118, 226 and 334, every item keeping the
    // full height from 5 to 43.
    const std::vector<Rect> items = ToggleGroup::item_rects({10, 5, 334, 43}, 3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].x0, 10);
    EXPECT_EQ(items[2].x1, 334);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(items[i].width(), 108, 1e-9) << i;
        EXPECT_EQ(items[i].y0, 5);
        EXPECT_EQ(items[i].y1, 43);
    }
    EXPECT_EQ(items[1].x0, items[0].x1);
    EXPECT_EQ(items[2].x0, items[1].x1);
    // x 120 lies in [118, 226); x 333.9 is still in the last item; y 50 is below every item, so
    // there is no hit.
    EXPECT_EQ(ToggleGroup::hit(items, {120, 20}), 1u);
    EXPECT_EQ(ToggleGroup::hit(items, {333.9, 20}), 2u);
    EXPECT_EQ(ToggleGroup::hit(items, {120, 50}), std::nullopt);
    EXPECT_TRUE(ToggleGroup::item_rects({0, 0, 100, 30}, 0).empty());
}

TEST(ToggleGroup, SelectedItemIsRaisedOnTheTrack) {
    const Theme theme = Theme::light();
    TextRenderer text;
    const std::string_view labels[] = {"Comments", "Contents", "Signatures"};
    testing::Canvas canvas(330, 40);
    std::vector<Rect> items;
    {
        Scene scene(canvas.cr());
        // Item 1 is selected and none is hovered.
        items = ToggleGroup::paint(scene, text, theme, {0, 0, 330, 40}, labels, 1, std::nullopt, 12);
    }
    ASSERT_EQ(items.size(), 3u);
    // Near the left end of each item, where no label reaches: surface on the
    // selected one, the recessed track elsewhere.
    EXPECT_EQ(canvas.at(int(items[1].x0) + 8, 20), testing::rgba255(theme.colors.surface));
    EXPECT_EQ(canvas.at(int(items[0].x0) + 8, 20), testing::rgba255(theme.colors.surface_pressed));
    EXPECT_EQ(canvas.at(int(items[2].x0) + 8, 20), testing::rgba255(theme.colors.surface_pressed));
}

}  // namespace
}  // namespace kesa_ui
