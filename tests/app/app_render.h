#pragma once
// Helpers for reading rendered frames in the application tests.

#include <cstdint>

#include "platform/ui/frame_harness.h"
#include "platform/ui/geometry.h"

namespace pdf_viewer::app::testing {

// Pixels inside `area` whose colour passes `keep` (r, g, b, a each 0..255).
template <class Pred>
int count_pixels(const kesa_ui::FrameHarness& harness, const kesa_ui::Rect& area, Pred keep) {
    int count = 0;
    for (auto y = std::uint32_t(area.y0); y < std::uint32_t(area.y1); ++y)
        for (auto x = std::uint32_t(area.x0); x < std::uint32_t(area.x1); ++x) {
            const std::uint32_t v = harness.pixel_rgba(x, y);
            count += keep(int(v >> 24), int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff));
        }
    return count;
}

// Near-black text pixels, such as a title in the primary text colour.
inline int dark_pixels(const kesa_ui::FrameHarness& harness, const kesa_ui::Rect& area) {
    return count_pixels(harness, area, [](int r, int g, int b, int) { return r < 90 && g < 90 && b < 90; });
}

}  // namespace pdf_viewer::app::testing
