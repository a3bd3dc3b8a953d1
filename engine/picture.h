#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pdf_viewer::engine {

// A rendered page: RGBA, 8 bits per channel, rows top to bottom without
// padding, so rgba.size() == width * height * 4. Shared read-only between the
// worker's cache and the UI once built.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

using SharedPicture = std::shared_ptr<const Picture>;

}  // namespace pdf_viewer::engine
