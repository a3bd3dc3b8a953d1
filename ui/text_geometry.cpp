/*
 * Computes geometry over one page's text layer in page units, with characters named by their index
 * into layer.chars. text_lines groups the characters into TextLine bands, and char_near,
 * line_range, range_rects and snap_highlight all read those lines, so callers build them once with
 * text_lines and pass the same vector. word_range goes through the characters' text offsets, which
 * char_index_at_offset searches as if they rise with the index. Characters with zero width or
 * height still count toward a line's index range, but they never add to its box, to a hit or to a
 * highlight span.
 */
#include "ui/text_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/text_break.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

constexpr double kSnapReach = 18;     // page units a highlight drag may miss a line by
constexpr double kMinOverlap = 1;     // narrower overlaps count as touching only
// Used as the minimum highlight width, so a drag that starts and ends at nearly the same x still
// leaves a visible mark.
constexpr double kMinHighlightWidth = 2;

// CR and LF each end a line, so in a CRLF pair the CR closes the line and the LF finds no open
// line and is dropped.
bool is_line_break(std::uint32_t cp) { return cp == '\n' || cp == '\r'; }
// A character without a box can lengthen a line's index range, but it never widens the line's box
// and can never be hit or highlighted.
bool has_box(const engine::TextChar& c) { return c.width > 0 && c.height > 0; }

Rect box_of(const engine::TextChar& c) { return {c.x, c.y, c.x + c.width, c.y + c.height}; }

// The distance between intervals [a0,a1] and [b0,b1], or 0 when they touch or overlap: [0,10] and
// [15,20] give max(5, -20, 0) = 5.
double gap(double a0, double a1, double b0, double b1) { return std::max({b0 - a1, a0 - b1, 0.0}); }

// Finds the first character whose offset is at or after the given offset by binary search. An
// offset past the last character maps to the last index, and an empty layer maps to 0.
std::size_t char_index_at_offset(const engine::TextLayer& layer, std::size_t offset) {
    auto it = std::lower_bound(layer.chars.begin(), layer.chars.end(), offset,
                               [](const engine::TextChar& c, std::size_t o) { return c.offset < o; });
    if (it == layer.chars.end()) return layer.chars.empty() ? 0 : layer.chars.size() - 1;
    return static_cast<std::size_t>(it - layer.chars.begin());
}

}  // namespace

// Walks the characters once, growing the open line's box with each visible character. A line is
// closed at a line break, when the text moves to another band, and at the end of the layer.
std::vector<TextLine> text_lines(const engine::TextLayer& layer) {
    std::vector<TextLine> lines;
    std::optional<TextLine> current;
    auto finish = [&] {
        if (current) lines.push_back(*current);
        current.reset();
    };
    for (std::size_t i = 0; i < layer.chars.size(); ++i) {
        const engine::TextChar& c = layer.chars[i];
        if (is_line_break(c.code_point)) {
            // The break becomes the line's last index, so line_range and range_rects include it.
            if (current) current->last = i;
            finish();
            continue;
        }
        if (!has_box(c)) {
            // Invisible characters lengthen an open line but cannot open one, so invisible
            // characters before a line's first visible one belong to no line.
            if (current) current->last = i;
            continue;
        }
        // A character whose middle lies outside the line's band starts a new
        // line: a hyphenated word can carry on below without a line break.
        const double middle = c.y + c.height / 2;
        // The test uses the band as grown so far: for a line with top 100 and height 12, a
        // character whose middle is at 113 closes the line and opens a new one.
        if (current && (middle < current->top || middle > current->top + current->height)) finish();
        if (!current) {
            current = TextLine{i, i, c.x, c.x + c.width, c.y, c.height};
            continue;
        }
        // The bottom is taken before the top moves up, so the new height covers both the old
        // bottom and the character's bottom.
        const double bottom = std::max(current->top + current->height, c.y + c.height);
        current->left = std::min(current->left, c.x);
        current->right = std::max(current->right, c.x + c.width);
        current->top = std::min(current->top, c.y);
        current->height = bottom - current->top;
        current->last = i;
    }
    finish();
    return lines;
}

// A linear scan that returns the lowest index whose box contains the point, edges included, so
// overlapping boxes go to the earlier character.
std::optional<std::size_t> char_at(const engine::TextLayer& layer, Point point) {
    for (std::size_t i = 0; i < layer.chars.size(); ++i) {
        const engine::TextChar& c = layer.chars[i];
        if (has_box(c) && point.x >= c.x && point.x <= c.x + c.width && point.y >= c.y &&
            point.y <= c.y + c.height)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> char_near(const engine::TextLayer& layer, const std::vector<TextLine>& lines,
                                     Point point) {
    if (auto exact = char_at(layer, point)) return exact;
    if (lines.empty()) return std::nullopt;
    const TextLine* line = &lines.front();
    double best = std::numeric_limits<double>::infinity();
    for (const TextLine& l : lines) {
        // The vertical distance to each line's band, which is 0 inside the band; because the
        // comparison is strict, the first of several lines whose bands hold the point wins.
        const double d = gap(l.top, l.top + l.height, point.y, point.y);
        if (d < best) best = d, line = &l;
    }
    std::size_t nearest = line->first;
    double nearest_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = line->first; i <= line->last && i < layer.chars.size(); ++i) {
        const engine::TextChar& c = layer.chars[i];
        if (!has_box(c)) continue;
        // The horizontal gap decides, so a point left or right of the line lands on the line's end
        // character.
        const double d = gap(c.x, c.x + c.width, point.x, point.x);
        if (d < nearest_d) nearest_d = d, nearest = i;
    }
    return nearest;
}

CharRange word_range(const engine::TextLayer& layer, std::size_t index) {
    // An index past the layer comes back unchanged as {index, index}.
    if (index >= layer.chars.size()) return {index, index};
    // The word breaker works on text offsets. The returned end is used as exclusive, so end - 1
    // maps to the word's last character.
    const auto [start, end] = kesa_ui::text_selection::word_boundaries(layer.text, layer.chars[index].offset);
    const std::size_t first = char_index_at_offset(layer, start);
    std::size_t last = end > 0 ? char_index_at_offset(layer, end - 1) : first;
    // Keeps first <= last even if the two boundaries map to indices in the wrong order.
    if (last < first) last = first;
    return {first, last};
}

// An index that lies in no line, such as an invisible character before the first line, comes back
// as a one-character range.
CharRange line_range(const std::vector<TextLine>& lines, std::size_t index) {
    for (const TextLine& l : lines)
        if (index >= l.first && index <= l.last) return {l.first, l.last};
    return {index, index};
}

// Intersects the range with each line. Each non-empty intersection gives one rectangle whose x
// comes from its visible characters and whose y is the whole line band.
std::vector<Rect> range_rects(const engine::TextLayer& layer, const std::vector<TextLine>& lines,
                              CharRange range) {
    std::vector<Rect> rects;
    for (const TextLine& l : lines) {
        const std::size_t first = std::max(l.first, range.first);
        const std::size_t last = std::min(l.last, range.last);
        if (first > last) continue;
        std::optional<Rect> span;
        for (std::size_t i = first; i <= last && i < layer.chars.size(); ++i) {
            if (!has_box(layer.chars[i])) continue;
            const Rect b = box_of(layer.chars[i]);
            // Only x is gathered here, since y comes from the line band below.
            span = span ? Rect{std::min(span->x0, b.x0), 0, std::max(span->x1, b.x1), 0} : b;
        }
        // An intersection that holds only invisible characters adds no rectangle.
        if (span) rects.push_back({span->x0, l.top, span->x1, l.top + l.height});
    }
    return rects;
}

namespace {

// The line a point lies on: among the lines whose band holds it and that
// reach within kSnapReach of it sideways, the one whose middle is nearest.
const TextLine* line_under(kesa_ui::Point p, const std::vector<TextLine>& lines) {
    const TextLine* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const TextLine& l : lines) {
        if (p.y < l.top || p.y > l.top + l.height) continue;
        if (gap(p.x, p.x, l.left, l.right) > kSnapReach) continue;
        const double distance = std::abs(l.top + l.height / 2 - p.y);
        if (distance < best_distance) best_distance = distance, best = &l;
    }
    return best;
}

}  // namespace

std::vector<document::HighlightGeom> snap_highlight(kesa_ui::Point start, kesa_ui::Point end,
                                                    const std::vector<TextLine>& lines) {
    // Normalises the drag, so dragging up or left behaves like dragging down or right.
    const Rect drag{std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
                    std::max(start.y, end.y)};
    // The lines whose middle the drag passes over, and the lines it starts
    // and ends on. A drag too thin to cover any middle takes the line it
    // lies in (the nearest middle, since loose character boxes make
    // neighbouring lines overlap), else the nearest line within kSnapReach.
    // Lines merely near a drag are not taken: a drag along one line marks
    // that line.
    std::vector<const TextLine*> crossed;
    const TextLine* inside = nullptr;
    const TextLine* nearest = nullptr;
    double inside_distance = std::numeric_limits<double>::infinity();
    // Starting at kSnapReach means only lines within that vertical gap can become the nearest;
    // with <, the later of two lines at an equal gap wins.
    double nearest_gap = kSnapReach;
    const double drag_middle = (drag.y0 + drag.y1) / 2;
    for (const TextLine& l : lines) {
        const double middle = l.top + l.height / 2;
        if (middle >= drag.y0 && middle <= drag.y1) {
            crossed.push_back(&l);
            continue;
        }
        if (drag_middle >= l.top && drag_middle <= l.top + l.height &&
            std::abs(middle - drag_middle) < inside_distance) {
            inside_distance = std::abs(middle - drag_middle);
            inside = &l;
        }
        const double g = gap(drag.y0, drag.y1, l.top, l.top + l.height);
        if (g <= nearest_gap) nearest_gap = g, nearest = &l;
    }
    // These fallbacks apply only when no line middle was crossed: inside comes first, then
    // nearest.
    if (crossed.empty() && inside) crossed.push_back(inside);
    if (crossed.empty() && nearest) crossed.push_back(nearest);
    // Adds the lines under the start and end points even when the drag misses their middles;
    // std::find on pointers into the same vector keeps each line once.
    for (const TextLine* end_line : {line_under(start, lines), line_under(end, lines)})
        if (end_line && std::find(crossed.begin(), crossed.end(), end_line) == crossed.end())
            crossed.push_back(end_line);
    // Sorting by top returns the highlights from the top of the page down.
    std::sort(crossed.begin(), crossed.end(), [](const TextLine* a, const TextLine* b) { return a->top < b->top; });

    std::vector<document::HighlightGeom> out;
    for (const TextLine* l : crossed) {
        const double overlap = std::min(drag.x1, l->right) - std::max(drag.x0, l->left);
        double x0, x1;
        if (overlap > kMinOverlap) {
            x0 = std::max(drag.x0, l->left);
            x1 = std::min(drag.x1, l->right);
        } else if (gap(drag.x0, drag.x1, l->left, l->right) <= kSnapReach) {
            x0 = l->left;
            x1 = l->right;
        } else {
            continue;
        }
        // HighlightGeom is x, y, width, height, and the width never drops below
        // kMinHighlightWidth.
        out.push_back({x0, l->top, std::max(x1 - x0, kMinHighlightWidth), l->height});
    }
    // A drag that reaches no line is kept as the rectangle it drew.
    if (out.empty()) out.push_back({drag.x0, drag.y0, drag.width(), drag.height()});
    return out;
}

}  // namespace pdf_viewer::ui
