#pragma once
// Decoding imported PNG and JPEG files to RGBA. Thread: any.

#include <cstdint>
#include <span>

#include "engine/page_geometry.h"
#include "engine/picture.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// Images larger than this many pixels are refused (ErrorKind::Refused, the
// same for PNG and JPEG) from their header, before anything is decoded.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;
// The most libjpeg may allocate for one image beyond our own RGBA buffer: a
// progressive image at the pixel cap, three full-size components of 16-bit
// coefficients, fits; anything asking more fails as corrupt.
inline constexpr long kMaxJpegWorkBytes = 640L << 20;
// The most libpng may allocate for one ancillary chunk (text, colour profile).
inline constexpr std::size_t kMaxImageChunkBytes = 8u << 20;

// The format is detected from the content. Errors carry the decoder's reason
// ("not a PNG or JPEG image", "truncated PNG data", ...).
base::Result<Picture> decode_image(std::span<const std::uint8_t> bytes);

// The size of an imported image's page: 612 points wide, the height keeping
// the image's aspect ratio, clamped to 72..3000 points. A zero dimension
// counts as 1.
PageSize image_page_size(std::uint32_t width_px, std::uint32_t height_px);

}  // namespace pdf_viewer::engine
