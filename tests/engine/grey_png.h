/*
 * Encodes a width-by-height PNG in memory with libpng's simplified writer: one pass to learn the
 * byte count, a second to fill a buffer of that size.
 */
#pragma once
// Image fixtures for import tests, encoded in memory.

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pdf_viewer::engine::testing {

// A PNG of opaque mid-grey pixels.
inline std::string grey_png(std::uint32_t width, std::uint32_t height) {
    // Casting before multiplying keeps the byte count in size_t, so 100 x 10000 gives 4,000,000
    // bytes without overflowing 32 bits.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0x80);
    // Starting at 3 and stepping by 4 touches only each pixel's alpha byte.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only stores the needed size in `size`.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}  // namespace pdf_viewer::engine::testing
