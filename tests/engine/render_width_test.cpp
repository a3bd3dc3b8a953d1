/*
 * Tests the width rounding and page-size checks used before rendering. Requested widths fall to a
 * multiple of 24 and are kept between 96 and 4096. Page sizes must be finite, positive and within
 * bounds. render_pixel_width lowers the width further so the RGBA picture stays under a fixed
 * pixel count.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/render_width.h"

namespace pdf_viewer::engine {
namespace {

TEST(RenderWidth, RequestedWidthsAreSteppedAndClamped) {
    struct Case {
        std::uint32_t requested;
        std::uint32_t expected;
    };
    // Widths below 96 give 96, and the rest round down to a multiple of 24: 143 gives 120 and 1240
    // gives 1224. Anything from 4096 up gives 4096, even though 4096 itself is not a multiple of
    // 24 while 4104 is.
    for (auto [requested, expected] : std::vector<Case>{
             {0, 96}, {10, 96}, {100, 96}, {120, 120}, {143, 120}, {144, 144}, {1224, 1224},
             {1240, 1224}, {4096, 4080}, {4104, 4096}, {5000, 4096}, {std::numeric_limits<std::uint32_t>::max(), 4096}}) {
        EXPECT_EQ(normalise_render_width(requested), expected) << "requested " << requested;
    }
}

TEST(RenderWidth, PageSizesOutsideTheSupportedRangeAreInvalid) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width, height;
        bool valid;
    };
    // Zero, negative, infinite and NaN sides fail. A single side may reach 144000 points, but
    // 100000 x 20001 fails although both sides are below that, so the area is bounded as well as
    // each side.
    for (auto [w, h, valid] : std::vector<Case>{{612, 792, true},
                                                {1, 1, true},
                                                {144000, 1, true},
                                                {612, 0, false},
                                                {200000, 100, false},
                                                {-5, 100, false},
                                                {inf, 100, false},
                                                {nan, 100, false},
                                                {100000, 20000, true},
                                                {100000, 20001, false}}) {
        EXPECT_EQ(valid_page_size(w, h), valid) << w << " x " << h;
    }
}

TEST(RenderWidth, PixelWidthHonoursThePixelCap) {
    struct Case {
        const char* name;
        std::uint32_t requested;
        PageSize size;
        std::optional<std::uint32_t> expected;
    };
    // The letter cases show that widths under 96 are raised first. For the 1 x 100000 page the
    // pixel cap allows only a width of about 9, below the 96 minimum, so no width is returned.
    const std::vector<Case> cases{
        {"letter at 100", 100, {612, 792}, 96},
        {"letter at 50", 50, {612, 792}, 96},
        {"wide page at 5000 stops at 4096", 5000, {2000, 200}, 4096},
        // A bigger picture could never be handed to the UI (32 MiB per
        // result): sqrt(8388608 / 1.294) = 2546, one less once the height
        // 3295 is rounded in.
        {"zoomed letter page fits one result", 5000, {612, 792}, 2545},
        {"very tall page leaves less than a step", 1000, {1, 100000}, std::nullopt},
        // sqrt(8388608 / 40) = 457.9: the cap, not a multiple of 24, wins.
        {"tall page is capped", 2400, {100, 4000}, 457},
        {"invalid page", 1000, {612, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_pixel_width(c.requested, c.size), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
