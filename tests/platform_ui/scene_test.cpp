/*
 * Checks Scene drawing on a Cairo canvas: solid fills, clip and alpha stacks, unwinding of
 * unbalanced pushes, scaled straight-alpha images, and dashed strokes. Each test draws inside an
 * inner block so the Scene is destroyed, and its pushes popped, before canvas.at reads a pixel
 * back as red, green, blue and alpha.
 */
#include "platform/ui/scene.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

using testing::Canvas;

TEST(Scene, FillsClipsAndAlphaLayersComposite) {
    Canvas canvas(40, 40);
    {
        Scene scene(canvas.cr());
        scene.fill_rect({0, 0, 40, 40}, Color::hex(0xffffff));
        // Only the left part of the red band drawn next survives this clip, so x 30 stays white.
        scene.push_clip({0, 0, 20, 40});
        scene.fill_rect({0, 0, 40, 10}, Color::hex(0xff0000));
        scene.pop_clip();
        scene.push_alpha(0.5);
        // Half-opaque blue over white: red becomes about 255 × 0.5 = 127, blue stays 255.
        scene.fill_rect({0, 20, 40, 30}, Color::hex(0x0000ff));
        scene.pop_alpha();
        scene.fill_circle({30, 35}, 3, Color::hex(0x00ff00));
    }
    EXPECT_EQ(canvas.at(5, 5), (std::array{255, 0, 0, 255}));
    EXPECT_EQ(canvas.at(30, 5), (std::array{255, 255, 255, 255}));  // clipped away
    const auto half_blue = canvas.at(10, 25);
    EXPECT_NEAR(half_blue[0], 127, 2);
    EXPECT_EQ(half_blue[2], 255);
    // Drawn after pop_alpha, so the circle is fully opaque.
    EXPECT_EQ(canvas.at(30, 35), (std::array{0, 255, 0, 255}));
}

TEST(Scene, UnbalancedPushesAreUnwoundWithTheScene) {
    Canvas canvas(10, 10);
    {
        Scene scene(canvas.cr());
        scene.push_clip({0, 0, 1, 1});
        scene.push_transform(Transform::translate(5, 5));
        scene.push_alpha(0.1);
    }
    // The host's context must be usable and unclipped afterwards.
    cairo_set_source_rgb(canvas.cr(), 0, 0, 1);
    cairo_paint(canvas.cr());
    // Pixel 9,9 lies outside the 1×1 clip, and a full 255 blue shows neither the clip nor the 0.1
    // alpha is still in effect.
    EXPECT_EQ(canvas.at(9, 9), (std::array{0, 0, 255, 255}));
}

TEST(Scene, ImagesAreDrawnWithStraightAlphaAndScaled) {
    // 2×1 picture: opaque red, half-transparent green.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(
        std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 128});
    const RgbaImage image{2, 1, pixels};
    Canvas canvas(20, 10);
    {
        Scene scene(canvas.cr());
        // Nearest scaling maps canvas x to source column x × 2 / 20: x 2 gives column 0 (red), x
        // 15 gives column 1 (green at alpha 128).
        scene.draw_image(image, {0, 0, 20, 10}, ImageFilter::Nearest);
        // A malformed picture (too few bytes) draws nothing instead of reading past its end.
        scene.draw_image(RgbaImage{4, 4, pixels}, {0, 0, 20, 10}, ImageFilter::Good);
    }
    // A 4×4 picture needs 64 bytes but has 8; these pixels still matching the 2×1 picture show it
    // drew nothing.
    EXPECT_EQ(canvas.at(2, 5), (std::array{255, 0, 0, 255}));
    const auto green = canvas.at(15, 5);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[3], 128);
}

TEST(Scene, DashedPathStrokeLeavesGaps) {
    Canvas canvas(40, 10);
    {
        Scene scene(canvas.cr());
        Path line;
        line.move_to({0, 5}).line_to({40, 5});
        StrokeStyle style(2.0);
        style.dash = {10, 10};
        // Dash 10 on, 10 off along y 5: x 0–10 inked, 10–20 blank, 20–30 inked, sampled at 5, 15
        // and 25.
        scene.stroke_path(line, style, Color::hex(0x000000));
    }
    EXPECT_EQ(canvas.at(5, 5)[3], 255);
    EXPECT_EQ(canvas.at(15, 5)[3], 0);
    EXPECT_EQ(canvas.at(25, 5)[3], 255);
}

}  // namespace
}  // namespace kesa_ui
