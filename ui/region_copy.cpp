/*
 * Maps a rectangle in page units onto the pixels it covers in a bitmap of the page, and chooses
 * that bitmap's width bucket from the page's width in points. Both functions are pure.
 */
#include "ui/region_copy.h"

#include <algorithm>
#include <cmath>

#include "ui/page_cache.h"

namespace pdf_viewer::ui {
namespace {

// `value` as a pixel index within 0..limit.
std::uint32_t clamp_pixel(double value, std::uint32_t limit) {
    // The negated test sends both negative values and NaN to 0.
    if (!(value > 0)) return 0;
    return value >= limit ? limit : static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t region_bitmap_width(const engine::PageSize& page) {
    // Twice the page width in points, clamped to the bucket range before bucketing: a 612-point
    // page asks for 1224.
    const double width = std::clamp(std::round(page.width * 2), double(kMinBucket), double(kMaxBucket));
    return width_bucket(static_cast<std::uint64_t>(width));
}

std::optional<PixelRect> region_pixels(const kesa_ui::Rect& region, const engine::PageSize& page,
                                       std::uint32_t pixel_width, std::uint32_t pixel_height) {
    if (!(page.width > 0) || !(page.height > 0)) return std::nullopt;
    const double sx = pixel_width / page.width;
    const double sy = pixel_height / page.height;
    // Starts are floored and ends ceiled, so pixels only partly inside the region are still
    // included.
    const PixelRect r{clamp_pixel(std::floor(sx * region.x0), pixel_width),
                      clamp_pixel(std::floor(sy * region.y0), pixel_height),
                      clamp_pixel(std::ceil(sx * region.x1), pixel_width),
                      clamp_pixel(std::ceil(sy * region.y1), pixel_height)};
    // A region that collapses to no pixels after clamping, or lies wholly off the bitmap, yields
    // nothing.
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return std::nullopt;
    return r;
}

}  // namespace pdf_viewer::ui
