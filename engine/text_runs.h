#pragma once
// Choosing the fonts one line of saved text is set in. Helvetica, a standard
// PDF font that needs no embedding, sets any line it can encode; a line with
// a character beyond it (Greek, Cyrillic, CJK, Arabic, ...) is set in
// embedded fonts, split into runs by which font covers each character.
// Thread: any.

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

struct TextRun {
    RunFont font = RunFont::Helvetica;
    std::u32string text;
    double x = 0;  // from the line's start, in points
};

// The byte that encodes `code_point` in WinAnsi, Helvetica's encoding here.
std::optional<std::uint8_t> winansi_code(char32_t code_point);
inline bool helvetica_encodes(char32_t code_point) {
    return winansi_code(code_point).has_value();
}

// The embedded font of each run font (nullptr for the two Helvetica ones, or
// when the font is not installed).
using FontOf = std::function<const FontFile*(RunFont)>;

// The runs of `text` at `size`. Runs in embedded fonts follow each other at
// the font's advances; a character no font covers stays in the run before
// it (or the first embedded font), where it shows as the font's blank glyph.
std::vector<TextRun> text_runs(std::u32string_view text, TextWeight weight, double size,
                               const FontOf& font_of);

// The process's installed fonts.
const FontFile* installed_font(RunFont font);

}  // namespace pdf_viewer::engine
