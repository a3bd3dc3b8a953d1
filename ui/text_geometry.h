#pragma once
// Geometry of a page's text layer in page units: its lines, the character
// under a point, the rectangles a character range covers, word and line
// ranges for double and triple clicks, and the snapping of a highlight drag
// to the lines it crosses.
// Thread: any; pure functions.

#include <cstddef>
#include <optional>
#include <vector>

#include "document/review_action.h"
#include "engine/text_layer.h"
#include "platform/ui/geometry.h"

namespace pdf_viewer::ui {

// A line of text: characters first..last (indices into the layer's chars,
// inclusive) and the box their non-empty boxes span.
struct TextLine {
    std::size_t first = 0;
    std::size_t last = 0;
    double left = 0, right = 0, top = 0, height = 0;
};

// An inclusive range of character indices.
struct CharRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const CharRange&) const = default;
};

// Lines split at the layer's line breaks and wherever the text moves to
// another band (a hyphenated word carried on below without a line break);
// lines without a visible character are left out.
std::vector<TextLine> text_lines(const engine::TextLayer& layer);

// The character whose box contains `point` (page units).
std::optional<std::size_t> char_at(const engine::TextLayer& layer, kesa_ui::Point point);
// While a selection is dragged: the character under `point`, else the
// nearest character of the line whose band holds the point, else the nearest
// line's nearest end.
std::optional<std::size_t> char_near(const engine::TextLayer& layer, const std::vector<TextLine>& lines,
                                     kesa_ui::Point point);

// The word (or single non-word character) around character `index`.
CharRange word_range(const engine::TextLayer& layer, std::size_t index);
// The line holding character `index`.
CharRange line_range(const std::vector<TextLine>& lines, std::size_t index);

// One rectangle per line for the characters of `range` (page units).
std::vector<kesa_ui::Rect> range_rects(const engine::TextLayer& layer, const std::vector<TextLine>& lines,
                                       CharRange range);

// The highlights a drag from `start` to `end` (page units) makes: one per
// line it crosses, starts on or ends on, cut to the drag's horizontal
// extent; one for the drag itself when it meets no text.
std::vector<document::HighlightGeom> snap_highlight(kesa_ui::Point start, kesa_ui::Point end,
                                                    const std::vector<TextLine>& lines);

}  // namespace pdf_viewer::ui
