#pragma once
// Cutting an embedded font down to the glyphs a saved PDF uses, so that a
// note in Japanese adds kilobytes rather than the whole CJK font's megabytes.
// Thread: any.

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "engine/font_files.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

struct FontSubset {
    std::vector<std::uint8_t> bytes;  // a TrueType font
    std::map<std::uint32_t, std::uint32_t> glyph;  // the font's glyph id -> the subset's
};

// A TrueType font with the glyphs of `code_points`, the glyphs `glyphs`
// (shaped forms: joined letters, ligatures) and what they need, its character
// map and metrics, without hinting. Errors: "subsetting {path}".
base::Result<FontSubset> subset_font(const FontFile& font, std::u32string_view code_points,
                                     const std::set<std::uint32_t>& glyphs = {});

}  // namespace pdf_viewer::engine
