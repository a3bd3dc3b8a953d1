#pragma once
// Cutting an embedded font down to the glyphs a saved PDF uses, so that a
// note in Japanese adds kilobytes rather than the whole CJK font's megabytes.
// Thread: any.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/font_files.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// A TrueType font with the glyphs of `code_points` (and what they need), its
// character map and metrics, without hinting. Errors: "subsetting {path}".
base::Result<std::vector<std::uint8_t>> subset_font(const FontFile& font, std::u32string_view code_points);

}  // namespace pdf_viewer::engine
