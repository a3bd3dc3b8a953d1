/*
 * Turns a requested pixel width into the one rendered: stepped and clamped, then lowered so width
 * times rounded height stays within the picture pixel budget.
 */
#include "engine/render_width.h"

#include <algorithm>
#include <cmath>

namespace pdf_viewer::engine {

std::uint32_t normalise_render_width(std::uint32_t requested) {
    std::uint32_t width = kWidthStep * std::max<std::uint32_t>(1, requested / kWidthStep);
    return std::min(std::max(width, kMinRenderWidth), kMaxRenderWidth);
}

bool valid_page_size(double width, double height) {
    constexpr double kMaxSide = 144000;
    constexpr double kMaxArea = 2'000'000'000;
    return std::isfinite(width) && width > 0 && width <= kMaxSide && std::isfinite(height) &&
           height > 0 && height <= kMaxSide && width * height <= kMaxArea;
}

std::optional<std::uint32_t> render_pixel_width(std::uint32_t requested, PageSize size) {
    if (!valid_page_size(size.width, size.height)) return std::nullopt;
    double aspect = size.height / size.width;
    double limit_real = std::floor(std::sqrt(static_cast<double>(kMaxPicturePixels) / aspect));
    // Clamped before the cast because a very wide, flat page gives a limit beyond 32 bits.
    auto limit = static_cast<std::uint32_t>(std::clamp(limit_real, 0.0, 4294967295.0));
    // Tall pages stop here: a 1 × 144000 page allows floor(sqrt(8388608 / 144000)) = 7 px.
    if (limit < kWidthStep) return std::nullopt;
    std::uint32_t width = kWidthStep * std::max<std::uint32_t>(1, requested / kWidthStep);
    width = std::max(width, kMinRenderWidth);
    // A 612 × 792 page at a request of 5000 steps to 4992, then drops to its limit 2545, which
    // need not be a multiple of 24.
    width = std::min(std::min(width, limit), kMaxRenderWidth);
    // The rendered height is rounded, which can tip a width at the limit
    // just over the cap.
    while (static_cast<double>(width) * std::round(width * aspect) > static_cast<double>(kMaxPicturePixels))
        --width;
    return width;
}

}  // namespace pdf_viewer::engine
