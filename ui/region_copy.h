#pragma once
// Copying a page region as an image: the region in page units, the width of
// the picture it is cut from (twice the page's width in points, whatever the
// zoom), and the pixels of that picture it covers.
// Thread: any; pure functions.

#include <cstdint>
#include <optional>

#include "engine/page_geometry.h"
#include "platform/ui/geometry.h"

namespace pdf_viewer::ui {

// Regions narrower or lower than this (page units) copy nothing.
inline constexpr double kMinRegionSize = 3;

struct PixelRect {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // columns [x0, x1), rows [y0, y1)
    std::uint32_t width() const { return x1 - x0; }
    std::uint32_t height() const { return y1 - y0; }
    bool operator==(const PixelRect&) const = default;
};

// The width bucket of the picture a region of a page of `page` size is cut from.
std::uint32_t region_bitmap_width(const engine::PageSize& page);

// The pixels of a `pixel_width` × `pixel_height` picture of the page that
// `region` (page units, normalised) covers, clamped to the picture; nothing
// when that leaves no pixel.
std::optional<PixelRect> region_pixels(const kesa_ui::Rect& region, const engine::PageSize& page,
                                       std::uint32_t pixel_width, std::uint32_t pixel_height);

}  // namespace pdf_viewer::ui
