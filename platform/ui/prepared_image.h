#pragma once
// An RGBA picture converted once into the drawing surface's own pixel format,
// so that drawing it costs only the scaling. Building one converts every
// pixel; copies of a PreparedImage share the converted pixels.
// Thread: UI thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/image.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kesa_ui {

class PreparedImage {
public:
    PreparedImage() = default;
    // An invalid `image` gives an empty prepared image, which draws nothing.
    explicit PreparedImage(const RgbaImage& image);

    bool is_empty() const { return !m_surface; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    // Bytes held by the converted pixels.
    std::size_t byte_size() const;
    // Straight RGBA bytes of columns [x0, x1) and rows [y0, y1), rows top to
    // bottom; the bounds are clamped to the image. Empty when nothing is left.
    std::vector<std::uint8_t> rgba_region(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                          std::uint32_t y1) const;
    // Borrowed: valid while this image (or a copy) lives.
    cairo_surface_t* surface() const { return m_surface.get(); }

private:
    std::shared_ptr<cairo_surface_t> m_surface;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};

}  // namespace kesa_ui
