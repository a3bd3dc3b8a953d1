#pragma once
// Pixel widths of page pictures. Widths go in steps of 24 px so small zoom
// changes reuse queued jobs and cached pictures.

#include <cstdint>
#include <optional>

#include "engine/page_geometry.h"

namespace pdf_viewer::engine {

inline constexpr std::uint32_t kWidthStep = 24;
inline constexpr std::uint32_t kMinRenderWidth = 96;
inline constexpr std::uint32_t kMaxRenderWidth = 4096;
// A picture must fit in one UI result (32 MiB of RGBA), so it may hold at
// most 8 Mi pixels; a larger render would be made only to be thrown away.
inline constexpr std::uint64_t kMaxResultBytes = 33'554'432;
inline constexpr std::uint64_t kMaxPicturePixels = kMaxResultBytes / 4;

// A requested width rounded down to a multiple of 24 and clamped to 96..4096.
std::uint32_t normalise_render_width(std::uint32_t requested);

// True when both sides are finite, in (0, 144000], and the area is at most
// 2e9 square points.
bool valid_page_size(double width, double height);

// The width a page of `size` is rendered at for a request of `requested`
// pixels: stepped and clamped like normalise_render_width, and lowered so the
// picture (its height rounded from the aspect ratio) stays within
// kMaxPicturePixels. nullopt when the page size is invalid or the pixel cap
// leaves less than one step of width.
std::optional<std::uint32_t> render_pixel_width(std::uint32_t requested, PageSize size);

}  // namespace pdf_viewer::engine
