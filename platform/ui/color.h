#pragma once
// Colours are sRGB components with straight (not premultiplied) alpha, each
// in 0..1.
// Thread: any; plain values.

#include <algorithm>
#include <cstdint>

namespace kesa_ui {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // From 0xRRGGBB and an alpha in 0..1.
    static constexpr Color hex(std::uint32_t rgb, double alpha = 1.0) {
        return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0,
                alpha};
    }
    Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
    // The same colour with its alpha multiplied by `factor` (fading).
    Color faded(double factor) const { return {r, g, b, a * std::clamp(factor, 0.0, 1.0)}; }
    bool operator==(const Color&) const = default;
};

}  // namespace kesa_ui
