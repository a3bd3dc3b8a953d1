/*
 * Converts straight RGBA bytes once into a Cairo ARGB32 image surface, whose colour channels are
 * premultiplied by alpha, and converts chosen regions back into straight RGBA. The surface is held
 * by a shared_ptr whose deleter is cairo_surface_destroy, so copies share one surface. A failed
 * conversion leaves the image empty, with zero size.
 */
#include "platform/ui/prepared_image.h"

#include <algorithm>

#include <cairo.h>

namespace kesa_ui {

// Straight RGBA bytes become Cairo's native-endian premultiplied ARGB32.
PreparedImage::PreparedImage(const RgbaImage& image) {
    if (!image.is_valid()) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width),
                                                          static_cast<int>(image.height));
    // Cairo returns an error surface instead of null, for example for a size it cannot allocate;
    // that surface is destroyed and the image stays empty.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Cairo needs a flush before its pixels are written directly, and mark_dirty once they have
    // been.
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    // Rows of the surface may be padded past width×4 bytes, while the source rows are tightly
    // packed.
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint8_t* src = image.pixels->data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Each pixel is written as a native-endian 32-bit word, which is the layout ARGB32 expects
        // on any byte order.
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* p = src + static_cast<std::size_t>(y) * image.width * 4;
        for (std::uint32_t x = 0; x < image.width; ++x, p += 4) {
            const std::uint32_t a = p[3];
            // Fully opaque pixels skip the multiplication.
            if (a == 255) {
                row[x] = 0xff000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
                continue;
            }
            // Rounds to the nearest value: red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            // Alpha 0 makes every channel 0.
            const std::uint32_t r = (p[0] * a + 127) / 255;
            const std::uint32_t g = (p[1] * a + 127) / 255;
            const std::uint32_t b = (p[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    m_surface.reset(surface, cairo_surface_destroy);
    m_width = image.width;
    m_height = image.height;
}

std::vector<std::uint8_t> PreparedImage::rgba_region(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                                     std::uint32_t y1) const {
    // Only the upper bounds are clamped; a start at or past the clamped end gives an empty result.
    x1 = std::min(x1, m_width);
    y1 = std::min(y1, m_height);
    std::vector<std::uint8_t> out;
    if (!m_surface || x0 >= x1 || y0 >= y1) return out;
    // Makes drawing still pending on the surface visible in its data.
    cairo_surface_flush(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    out.reserve(static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 4);
    for (std::uint32_t y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::uint32_t px = row[x];
            const std::uint32_t a = px >> 24;
            std::uint32_t r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
            // Undoes the premultiplication with rounding: 100 at alpha 128 gives (25500 + 64) /
            // 128 = 199. Alpha 0 leaves the channels as stored, which are 0 for pixels made by the
            // constructor.
            if (a != 255 && a != 0) {
                // The min keeps a channel stored larger than its alpha within one byte.
                r = std::min<std::uint32_t>((r * 255 + a / 2) / a, 255);
                g = std::min<std::uint32_t>((g * 255 + a / 2) / a, 255);
                b = std::min<std::uint32_t>((b * 255 + a / 2) / a, 255);
            }
            out.insert(out.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)});
        }
    }
    return out;
}

std::size_t PreparedImage::byte_size() const {
    if (!m_surface) return 0;
    // Counts row padding as well, since it uses the stride instead of width×4.
    return static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface.get())) * m_height;
}

}  // namespace kesa_ui
