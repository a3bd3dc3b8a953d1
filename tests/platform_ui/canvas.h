#pragma once
// A small ARGB32 Cairo canvas for drawing checks: a Scene over it and
// straight-alpha pixel reads.

#include <array>
#include <cstdint>

#include <cairo.h>

#include "platform/ui/scene.h"

namespace kesa_ui::testing {

class Canvas {
public:
    Canvas(int w, int h)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), m_cr(cairo_create(m_surface)) {}
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return m_cr; }
    // {r, g, b, a} in 0..255, unpremultiplied.
    std::array<int, 4> at(int x, int y) {
        cairo_surface_flush(m_surface);
        const auto* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        const int a = int(v >> 24);
        auto un = [a](std::uint32_t c) { return a == 0 ? 0 : int((c * 255 + a / 2) / a); };
        return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
    }
    // Whether anything was drawn at the pixel.
    bool painted(int x, int y) { return at(x, y)[3] > 0; }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// The colour as the canvas stores it, for comparisons with at().
inline std::array<int, 4> rgba255(Color c) {
    auto v = [](double x) { return int(x * 255 + 0.5); };
    return {v(c.r), v(c.g), v(c.b), v(c.a)};
}

}  // namespace kesa_ui::testing
