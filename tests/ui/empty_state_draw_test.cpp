/*
 * Draws the empty-state view onto a 600 × 400 cairo image and checks the result in two ways: the
 * layout's hit rectangles, which show whether an open button exists and where it is, and a count
 * of pixels painted exactly in the theme's accent colour. The draw helper creates and destroys the
 * whole surface itself, so each call starts from a fresh window-coloured canvas.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/widget.h"
#include "ui/empty_state.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

struct Drawn {
    EmptyStateLayout hits;
    int accent_pixels = 0;  // pixels in the theme's accent colour
};

// Lays out the view in `area`, draws it, and returns the layout together with the number of pixels
// that exactly match the accent colour; the area may be offset within the fixed 600 × 400 surface.
Drawn draw(const EmptyStateView& view, const Rect& area) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 400);
    cairo_t* cr = cairo_create(surface);
    kesa_ui::TextRenderer text;
    const kesa_ui::Theme theme = kesa_ui::Theme::light();
    Drawn drawn;
    {
        // The Scene lives in its own block, so it is gone before the surface is flushed and its
        // bytes are read.
        kesa_ui::Scene scene(cr);
        scene.fill_rect({0, 0, 600, 400}, theme.colors.window);
        kesa_ui::DrawContext ctx{scene, text, theme, {}};
        drawn.hits = lay_out_empty_state(text, area, view);
        draw_empty_state(ctx, drawn.hits, view);
    }
    cairo_surface_flush(surface);
    const auto accent = theme.colors.accent;
    // Each accent channel is scaled to 0..255 and rounded, so for example 0.2 becomes 51.5 and
    // then 51; the three channels are packed as 0xRRGGBB to compare against the image's pixel
    // words.
    const std::uint32_t want = (std::uint32_t(accent.r * 255 + 0.5) << 16) |
                               (std::uint32_t(accent.g * 255 + 0.5) << 8) | std::uint32_t(accent.b * 255 + 0.5);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // RGB24 keeps each pixel in a 32-bit word whose top byte is unused, hence the 0xffffff mask;
    // rows are `stride` bytes apart, which may be more than 600 × 4.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            drawn.accent_pixels += (*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xffffff) == want;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return drawn;
}

TEST(EmptyState, OpeningShowsTheProgressTrackInsteadOfTheButton) {
    const Rect area{0, 0, 600, 400};
    EmptyStateView view;
    view.situation = EmptySituation::Opening;
    const Drawn opening = draw(view, area);
    // The tolerance of 40 below, around 0.62 × 108 × 4 ≈ 268, accepts counts from about 228 to
    // 308.
    EXPECT_FALSE(opening.hits.open_button.has_value());
    // The bar fills 62% of the 108 × 4 track.
    EXPECT_NEAR(opening.accent_pixels, 0.62 * 108 * 4, 40);

    // With no document, the same view must lay out a button centred on x 300, half of the 600-wide
    // area, between y 200 and the bottom edge.
    view.situation = EmptySituation::NoDocument;
    const Drawn idle = draw(view, area);
    ASSERT_TRUE(idle.hits.open_button.has_value());
    const Rect button = *idle.hits.open_button;
    EXPECT_NEAR(button.centre().x, 300, 1);
    EXPECT_GT(button.y0, 200);  // below the icon and the texts
    EXPECT_LT(button.y1, 400);
}

TEST(EmptyState, ButtonStaysInsideAnOffsetArea) {
    const Rect area{200, 56, 600, 400};
    const Drawn drawn = draw(EmptyStateView{}, area);
    ASSERT_TRUE(drawn.hits.open_button.has_value());
    // The area spans x 200..600, so its centre is (200 + 600) / 2 = 400; the button follows the
    // area's offset rather than the surface's centre.
    EXPECT_NEAR(drawn.hits.open_button->centre().x, 400, 1);
    EXPECT_GE(drawn.hits.open_button->x0, area.x0);
}

}  // namespace
}  // namespace pdf_viewer::ui
