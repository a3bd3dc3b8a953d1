#pragma once
// An RGBA picture: 8 bits per channel, straight alpha, rows top to bottom
// without padding. Shared read-only, so frames and caches can hold it cheaply.
// Thread: any; the pixels are shared read-only, so any thread may hold them.

#include <cstdint>
#include <memory>
#include <vector>

namespace kesa_ui {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // width * height * 4 bytes

    bool is_valid() const {
        return pixels && width > 0 && height > 0 &&
               pixels->size() == static_cast<std::size_t>(width) * height * 4;
    }
};

enum class ImageFilter { Nearest, Good, Best };

}  // namespace kesa_ui
