/*
 * Checks toast timing and painting: opacity holds at 1 through kHold, is 0.5 halfway through kFade
 * and is 0 from the fade's end on, where the toast also stops being visible. The painting check
 * renders the toast onto a white image and counts the pixels that changed.
 */
#include "platform/ui/toast.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

TEST(Toast, HoldsThenFadesOut) {
    const Instant t0 = Clock::manual().now();
    struct Case {
        Millis elapsed;
        double opacity;
        bool visible;
    };
    // The exact end of the fade already counts as gone, with opacity 0 and not visible; ten fades
    // later nothing changes.
    const Case cases[] = {
        {Millis(0), 1.0, true},
        {toast::kHold, 1.0, true},
        {toast::kHold + toast::kFade / 2, 0.5, true},
        {toast::kHold + toast::kFade, 0.0, false},
        {toast::kHold + toast::kFade * 10, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed.count());
        EXPECT_NEAR(toast::opacity(t0, t0 + c.elapsed), c.opacity, 1e-9);
        EXPECT_EQ(toast::is_visible(t0, t0 + c.elapsed), c.visible);
    }
}

// Counts pixels that differ from the white ground.
int painted_pixels(const Instant shown, const Instant now) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    TextRenderer text;
    {
        // The scene lives in its own block so it is gone before the surface is flushed and read.
        Scene scene(cr);
        toast::paint_transient(scene, text, Theme::light(), {0, 0, 400, 200}, "Saved annotated PDF",
                               shown, now);
    }
    cairo_surface_flush(surface);
    int count = 0;
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Each pixel is a 32-bit word at y · stride + 4x; RGB24 leaves the top byte unused, so the
    // mask compares only the colour.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            count += (*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xffffff) != 0xffffff;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return count;
}

TEST(Toast, PaintsWhileVisibleAndNothingAfterItsFade) {
    const Instant t0 = Clock::manual().now();
    EXPECT_GT(painted_pixels(t0, t0 + Millis(100)), 500);
    // At the end of the fade not a single pixel may change.
    EXPECT_EQ(painted_pixels(t0, t0 + toast::kHold + toast::kFade), 0);
}

}  // namespace
}  // namespace kesa_ui
