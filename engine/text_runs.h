#pragma once
// Choosing the fonts one line of saved text is set in. Helvetica, a standard
// PDF font that needs no embedding, sets any line it can encode; a line with
// a character beyond it (Greek, Cyrillic, CJK, Arabic, ...) is set in
// embedded fonts, split into runs by writing direction and by which font
// covers each character, and shaped: right-to-left runs in display order,
// Arabic letters joined. Thread: any.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/font_files.h"
#include "engine/mark_drawing.h"

namespace pdf_viewer::engine {

enum class RunFont { Helvetica, HelveticaBold, Sans, SansBold, Cjk };

// A glyph of an embedded font, as shaping placed it.
struct RunGlyph {
    std::uint32_t glyph = 0;            // the installed font's glyph id
    double advance = 0;                 // in text sizes
    double x_offset = 0, y_offset = 0;  // from the pen position, in text sizes, y up
    std::u32string text;  // the characters it shows; empty for a later glyph of the same ones
};

struct TextRun {
    RunFont font = RunFont::Helvetica;
    std::u32string text;  // in reading order
    double x = 0;         // from the line's start, in points
    std::vector<RunGlyph> glyphs;  // embedded fonts only: left to right
    double advance = 0;            // embedded fonts only: the glyphs' advances, in text sizes
};

// The byte that encodes `code_point` in WinAnsi, Helvetica's encoding here.
std::optional<std::uint8_t> winansi_code(char32_t code_point);
inline bool helvetica_encodes(char32_t code_point) {
    return winansi_code(code_point).has_value();
}

// The embedded font of each run font (nullptr for the two Helvetica ones, or
// when the font is not installed).
using FontOf = std::function<const FontFile*(RunFont)>;

// The runs of `text` at `size`, left to right. Runs in embedded fonts follow
// each other at their shaped advances; left-to-right runs keep each
// character's own glyph and advance (no kerning, no optional ligatures), as
// saved text always had, right-to-left runs are shaped fully, as the window
// sets them. A character no font covers stays in the run before it (or the
// first embedded font), where it shows as the font's blank glyph.
std::vector<TextRun> text_runs(std::u32string_view text, TextWeight weight, double size,
                               const FontOf& font_of);

// The process's installed fonts.
const FontFile* installed_font(RunFont font);

}  // namespace pdf_viewer::engine
