#pragma once
// Image fixtures for the decoder's tests, encoded in memory: JPEGs, and
// small files whose headers declare a size far beyond their data.

#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pdf_viewer::engine::testing {

enum class JpegMode { Baseline, Progressive };

// A JPEG of mid-grey RGB pixels.
inline std::string grey_jpeg(std::uint32_t width, std::uint32_t height, JpegMode mode = JpegMode::Baseline) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (mode == JpegMode::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0x80);
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// `jpeg` with the frame header (SOF0 or SOF2) rewritten to declare another
// size: the small file a hostile importer sends.
inline std::string with_declared_size(std::string jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<std::uint8_t>(jpeg[i + 1]);
        if (static_cast<std::uint8_t>(jpeg[i]) != 0xFF || (marker != 0xC0 && marker != 0xC2)) continue;
        // FF Cx, length (2), precision (1), height (2), width (2).
        jpeg[i + 5] = static_cast<char>(height >> 8);
        jpeg[i + 6] = static_cast<char>(height & 0xFF);
        jpeg[i + 7] = static_cast<char>(width >> 8);
        jpeg[i + 8] = static_cast<char>(width & 0xFF);
        break;
    }
    return jpeg;
}

// `png` with its IHDR chunk rewritten (and its checksum recomputed) to
// declare another size.
inline std::string png_with_declared_size(std::string png, std::uint32_t width, std::uint32_t height) {
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ...
    constexpr std::size_t kWidthAt = 16, kChunkTypeAt = 12, kCrcAt = 29;
    for (int i = 0; i < 4; ++i) {
        png[kWidthAt + i] = static_cast<char>(width >> (24 - 8 * i));
        png[kWidthAt + 4 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(png.data() + kChunkTypeAt), 17);
    for (int i = 0; i < 4; ++i) png[kCrcAt + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

}  // namespace pdf_viewer::engine::testing
