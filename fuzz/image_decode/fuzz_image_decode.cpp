// Feeds arbitrary bytes to the imported-image decoder. Whatever it returns,
// a picture has exactly width x height RGBA pixels within the pixel cap, and
// a refusal or failure carries a message. libFuzzer's memory limit (2 GB by
// default) catches a small input that makes a decoder allocate past the
// bounds an image at the pixel cap needs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pdf_viewer::engine;
    const auto picture = decode_image(std::span<const std::uint8_t>(data, size));
    if (!picture) {
        if (picture.error().message.empty()) std::abort();
        return 0;
    }
    const std::uint64_t pixels = std::uint64_t(picture->width) * picture->height;
    if (picture->width == 0 || picture->height == 0 || pixels > kMaxImagePixels) std::abort();
    if (picture->rgba.size() != pixels * 4) std::abort();
    return 0;
}
