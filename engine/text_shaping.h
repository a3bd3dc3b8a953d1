#pragma once
// Shaping one line of text into a font's glyphs: the line split into runs of
// one writing direction in display order (the Unicode bidirectional
// algorithm, the line's direction taken from its first strong character),
// and each run shaped by HarfBuzz, so Arabic letters join, ligatures form
// and right-to-left runs come out in display order. Thread: any.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/font_files.h"

namespace pdf_viewer::engine {

// A stretch of a line in one direction; runs come in display order, left to
// right. Offsets count characters of the line.
struct BidiRun {
    std::size_t start = 0, length = 0;
    bool rtl = false;
};
std::vector<BidiRun> bidi_runs(std::u32string_view line);

struct ShapedGlyph {
    std::uint32_t glyph = 0;    // the font's glyph id
    std::uint32_t cluster = 0;  // the first character it was shaped from, in the shaped text
    double advance = 0;         // in text sizes (1.0 = one size)
    double x_offset = 0, y_offset = 0;  // from the pen position, in text sizes, y up
};

enum class Shaping {
    Full,     // every feature the font and script call for (kerning, ligatures, joining)
    Nominal,  // no kerning and no optional ligatures: each character's own glyph and advance
              // where the script allows it
};

// How to shape a run: its direction and script (an hb_script_t), or both
// guessed from the text.
struct ShapeOptions {
    bool guess = true;
    bool rtl = false;
    std::uint32_t script = 0;
    Shaping shaping = Shaping::Full;
};

// The glyphs of `text` in display order, left to right.
std::vector<ShapedGlyph> shape_text(const FontFile& font, std::u32string_view text, const ShapeOptions& options);

// The script of `c` (an hb_script_t); Common and Inherited characters
// (spaces, digits, punctuation, combining marks) report 0.
std::uint32_t script_of(char32_t c);

}  // namespace pdf_viewer::engine
