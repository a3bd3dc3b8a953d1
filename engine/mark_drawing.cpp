/*
 * Builds a page's marks as a list of draw operations in displayed-page points: paths that are
 * filled, stroked or both, and single-line text ops. PathShape records move, line, cubic and close
 * segments; quadratics are raised to cubics, and rectangles are built from these segments.
 * mark_drawing walks the page's annotations first and its signatures after, so signatures paint
 * over annotations. Highlights, ink and notes each add their own shapes; notes wrap their comment
 * text using the supplied width measure, and signatures draw strokes or a handwriting outline
 * inside their box. note_texts_of supplies each note's comment body by annotation id.
 */
#include "engine/mark_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/text.h"

namespace pdf_viewer::engine {

namespace ms = mark_style;

PathShape& PathShape::move_to(Point p) {
    m_segments.push_back({PathSegment::Kind::Move, p, {}, {}});
    // m_current tracks the pen so that quad_to can convert from it; close() leaves it unchanged.
    m_current = p;
    return *this;
}

PathShape& PathShape::line_to(Point p) {
    m_segments.push_back({PathSegment::Kind::Line, p, {}, {}});
    m_current = p;
    return *this;
}

PathShape& PathShape::cubic_to(Point c1, Point c2, Point to) {
    m_segments.push_back({PathSegment::Kind::Cubic, to, c1, c2});
    m_current = to;
    return *this;
}

PathShape& PathShape::quad_to(Point q, Point to) {
    const Point from = m_current;
    // A quadratic with control q becomes the cubic whose controls lie two thirds of the way from
    // each end toward q. Example: from (0,0) via (3,0) to (3,3) gives controls (2,0) and (3,1).
    return cubic_to({from.x + 2.0 / 3 * (q.x - from.x), from.y + 2.0 / 3 * (q.y - from.y)},
                    {to.x + 2.0 / 3 * (q.x - to.x), to.y + 2.0 / 3 * (q.y - to.y)}, to);
}

PathShape& PathShape::close() {
    m_segments.push_back({PathSegment::Kind::Close, {}, {}, {}});
    return *this;
}

PathShape& PathShape::rect(double x0, double y0, double x1, double y1) {
    // Four corners from (x0,y0), then a close, so the rectangle is a closed subpath.
    return move_to({x0, y0}).line_to({x1, y0}).line_to({x1, y1}).line_to({x0, y1}).close();
}

PathShape& PathShape::rounded_rect(double x0, double y0, double x1, double y1, double radius) {
    // The radius is clamped to the range 0 to half the shorter side; for example, 10 on a 30 by 12
    // box becomes 6. A negative radius or an inverted box falls back to square corners.
    const double r = std::min(std::max(radius, 0.0), std::min(x1 - x0, y1 - y0) / 2);
    if (r <= 0) return rect(x0, y0, x1, y1);
    // Quarter circles as single cubics, clockwise on screen from the top edge.
    const double k = r * 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
    move_to({x1 - r, y0}).cubic_to({x1 - r + k, y0}, {x1, y0 + r - k}, {x1, y0 + r});
    line_to({x1, y1 - r}).cubic_to({x1, y1 - r + k}, {x1 - r + k, y1}, {x1 - r, y1});
    line_to({x0 + r, y1}).cubic_to({x0 + r - k, y1}, {x0, y1 - r + k}, {x0, y1 - r});
    line_to({x0, y0 + r}).cubic_to({x0, y0 + r - k}, {x0 + r - k, y0}, {x0 + r, y0});
    return close();
}

namespace {

void highlight(std::vector<DrawOp>& ops, const document::HighlightGeom& g, Rgba color) {
    // A highlight with zero or negative size adds nothing.
    if (g.w <= 0 || g.h <= 0) return;
    // A highlight is a fill only, with the colour's alpha set to the highlight opacity, and no
    // stroke.
    ops.push_back(PathOp{PathShape().rect(g.x, g.y, g.x + g.w, g.y + g.h).take(),
                         ms::with_alpha(color, ms::kHighlightAlpha), std::nullopt});
}

// Quadratic curves through the midpoints of successive points, then a line to
// the last point, as the window smooths a stroke.
void ink(std::vector<DrawOp>& ops, const document::InkGeom& g, Rgba color) {
    const auto& p = g.points;
    // A single point draws nothing.
    if (p.size() < 2) return;
    PathShape path;
    path.move_to({p[0].x, p[0].y});
    // Each input point is a control and each midpoint an end. For points A, B, C this gives a
    // curve via A to mid(A,B), then one via B to mid(B,C), then a line to C.
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        path.quad_to({p[i].x, p[i].y}, {(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2});
    path.line_to({p.back().x, p.back().y});
    // The ink is stroked only, at the ink width, with round joins and caps.
    ops.push_back(PathOp{path.take(), std::nullopt, StrokeLook{color, ms::kInkWidth, true}});
}

// The end of the UTF-8 character that starts at `at`.
std::size_t next_character(std::string_view text, std::size_t at) {
    // Skips continuation bytes (10xxxxxx). Called at the last character it returns size; called at
    // size it returns size + 1, which the loop bound in wrap rejects.
    do ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

// `paragraph` as lines that `fits`: broken at spaces, and inside a word only
// where the word alone does not fit. A blank paragraph is one empty line.
template <class Fits>
void wrap(std::vector<std::string>& lines, std::string_view paragraph, const Fits& fits) {
    std::string line;
    std::size_t at = 0;
    // Words are the runs between spaces and tabs, so any whitespace between words becomes a single
    // space in the output.
    while ((at = paragraph.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = std::min(paragraph.find_first_of(" \t", at), paragraph.size());
        std::string_view word = paragraph.substr(at, end - at);
        at = end;
        std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        if (fits(joined)) {
            line = std::move(joined);
            continue;
        }
        // A word that does not fit on the current line starts a new line. If it does not fit even
        // alone, it is cut at character boundaries into the longest prefixes that fit.
        if (!line.empty()) lines.push_back(std::move(line));
        while (!fits(word)) {
            std::size_t cut = next_character(word, 0);  // one character, even when it alone is too wide
            // The cut grows one character at a time while the longer prefix still fits.
            for (std::size_t next = next_character(word, cut); next <= word.size() && fits(word.substr(0, next));
                 next = next_character(word, next))
                cut = next;
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        // The rest of the word, which now fits, starts the next line.
        line = std::string(word);
    }
    // The last line is always pushed, so each call adds at least one line and a blank paragraph
    // adds one empty line.
    lines.push_back(std::move(line));
}

void drop_last_character(std::string& text) {
    std::size_t at = text.size();
    // Steps back over continuation bytes to the lead byte and truncates there, so a multi-byte
    // character is removed whole.
    while (at > 0 && (static_cast<unsigned char>(text[--at]) & 0xC0) == 0x80) {
    }
    text.resize(at);
}

// A note's text, wrapped to the room right of its marker (or left of it
// when the right has too little), its block raised as far as needed to end
// above the page's foot; lines that still do not fit are left out and the
// last one kept ends in an ellipsis.
void note_text(std::vector<DrawOp>& ops, const document::NoteGeom& g, std::string_view body, PageSize page,
               const LineWidth& line_width) {
    const std::string_view text = base::trim_ascii(body);
    // A note whose body is only whitespace gets no text.
    if (text.empty()) return;
    const double size = ms::kNoteTextSize, margin = ms::kNoteTextMargin;
    const auto measure = [&](std::string_view line) { return line_width(line, TextWeight::Regular, size); };

    const double right_x = g.x + ms::kNoteSize + ms::kNoteTextGap;
    const double right_room = page.width - margin - right_x, left_room = g.x - ms::kNoteTextGap - margin;
    // The text goes on the right when the right has the minimum width or at least as much room as
    // the left.
    const bool on_right = right_room >= ms::kNoteTextMinWidth || right_room >= left_room;
    // The width is clamped between the text size and the maximum width, so a note near the page
    // edge still gets lines at least one em wide, even when they pass the margin.
    const double width = std::clamp(on_right ? right_room : left_room, size, ms::kNoteTextMaxWidth);
    const auto fits = [&](std::string_view line) { return measure(line) <= width; };

    std::vector<std::string> lines;
    // The body is split at \n, and a \r before it is dropped, so each paragraph is wrapped
    // separately and blank lines keep their place.
    for (std::string_view rest = text; !rest.empty();) {
        const auto end = rest.find('\n');
        std::string_view paragraph = rest.substr(0, end);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        wrap(lines, paragraph, fits);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    const double pitch = size * ms::kNoteTextLeading, ascent = ms::kLabelAscent * size,
                 descent = ms::kLabelDescent * size, foot = page.height - margin;
    double first = g.y + ms::kNoteTextBaseline * ms::kNoteSize;
    // overflow is how far the last line's descent passes the foot. The block is raised by that
    // much, but never so far that the first line's ascent crosses the top margin.
    const double overflow = first + double(lines.size() - 1) * pitch + descent - foot;
    if (overflow > 0) first -= std::min(overflow, std::max(first - ascent - margin, 0.0));
    // (a block just raised to the foot fits exactly: allow for rounding)
    const double room_for = std::floor((foot - descent - first) / pitch + 1e-9) + 1;
    if (room_for < double(lines.size())) {
        // Keeps only the lines that fit, possibly none. The last kept line loses characters until
        // it fits with an ellipsis appended.
        lines.resize(std::size_t(std::max(room_for, 0.0)));
        if (!lines.empty()) {
            std::string& last = lines.back();
            while (!last.empty() && !fits(last + "\u2026")) drop_last_character(last);
            last += "\u2026";
        }
    }

    double block_width = 0;
    for (const std::string& line : lines) block_width = std::max(block_width, measure(line));
    // On the left, the block's widest line ends the text gap before the marker.
    const double x = on_right ? right_x : g.x - ms::kNoteTextGap - block_width;
    // Blank lines keep their place in the spacing but emit no op. Each op carries the wrap width
    // as its maximum width.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!base::is_blank(lines[i]))
            ops.push_back(TextOp{std::move(lines[i]), TextWeight::Regular, size,
                                 {x, first + double(i) * pitch}, ms::kNoteText, width});
}

void note(std::vector<DrawOp>& ops, const document::NoteGeom& g, Rgba color, std::string_view body, PageSize page,
          const LineWidth& line_width) {
    const double m = ms::kNoteSize;
    const double x0 = g.x, y0 = g.y, x1 = g.x + m, y1 = g.y + m;
    // The marker is a rounded square filled with the note's colour, then a shaded corner triangle
    // for the fold, then three stroked lines.
    ops.push_back(
        PathOp{PathShape().rounded_rect(x0, y0, x1, y1, ms::kNoteRadius).take(), color, std::nullopt});
    const double fold = ms::kNoteFold * m;
    ops.push_back(
        PathOp{PathShape().move_to({x1 - fold, y1}).line_to({x1, y1}).line_to({x1, y1 - fold}).close().take(),
               ms::kNoteFoldShade, std::nullopt});
    PathShape lines;
    for (int i = 0; i < 3; ++i) {
        // The lines sit at 32%, 50% and 68% of the marker's height and are inset 20% from each
        // side.
        const double y = y0 + (0.32 + 0.18 * i) * m;
        lines.move_to({x0 + 0.2 * m, y}).line_to({x1 - 0.2 * m, y});
    }
    ops.push_back(PathOp{lines.take(), std::nullopt, StrokeLook{ms::kNoteLines, ms::kNoteLineWidth, true}});
    note_text(ops, g, body, page, line_width);
}

void signature_content(std::vector<DrawOp>& ops, const document::Signature& s,
                       HandwritingOutline handwriting) {
    // The signing area is inset 6% from each side and spans 10% to 56% of the box height.
    const double ax0 = s.x + 0.06 * s.w, ay0 = s.y + 0.1 * s.h;
    const double ax1 = s.x + s.w - 0.06 * s.w, ay1 = s.y + 0.56 * s.h;
    const double aw = ax1 - ax0, ah = ay1 - ay0;
    // An area of 1 point or less in either direction gets no content.
    if (aw <= 1 || ah <= 1) return;
    if (s.strokes) {
        PathShape path;
        for (const document::Stroke& stroke : *s.strokes) {
            // Strokes with fewer than two points are skipped.
            if (stroke.size() < 2) continue;
            for (std::size_t i = 0; i < stroke.size(); ++i) {
                // Stroke points are fractions of the area, clamped to 0..1 so the strokes stay
                // inside it.
                const Point p{ax0 + std::clamp(stroke[i].x, 0.0, 1.0) * aw,
                              ay0 + std::clamp(stroke[i].y, 0.0, 1.0) * ah};
                i == 0 ? path.move_to(p) : path.line_to(p);
            }
        }
        // The pen width is 6% of the area's height, kept within 1.4 to 3 points.
        if (!path.empty())
            ops.push_back(PathOp{path.take(), std::nullopt,
                                 StrokeLook{ms::kSignatureInk, std::clamp(0.06 * ah, 1.4, 3.0), true}});
        // When strokes are present, the handwriting outline is not used, even if every stroke was
        // skipped.
        return;
    }
    if (handwriting == nullptr) return;
    // For the outline, a blank signer's name is replaced by "Signature".
    const std::string_view name = base::is_blank(s.signer) ? std::string_view("Signature") : s.signer;
    auto outline = handwriting(name, ax0, ay0, ax1, ay1);
    if (!outline.empty()) ops.push_back(PathOp{std::move(outline), ms::kSignatureInk, std::nullopt});
}

// The height of a label line, from its ascent to its descent.
double label_height(double size) { return (ms::kLabelAscent + ms::kLabelDescent) * size; }

void signature(std::vector<DrawOp>& ops, const document::Signature& s, HandwritingOutline handwriting) {
    const double x0 = s.x, y0 = s.y, x1 = s.x + s.w, y1 = s.y + s.h;
    const double line_y = y0 + ms::kSignatureBaselineAt * s.h;
    const double left = x0 + ms::kSignatureInset, right = x1 - ms::kSignatureInset;
    const double width = std::max(right - left, 0.0);
    // The name label starts 3 points below the signing line, and the date label starts 2 points
    // below the name label.
    const double name_top = line_y + 3;
    const double date_top = name_top + label_height(ms::kSignerSize) + 2;
    // Under the frame, so the frame's edge stays whole where the labels
    // reach past the box.
    if (width > 0) {
        const double m = ms::kLabelGroundMargin, pad = ms::kLabelGroundPad;
        ops.push_back(PathOp{PathShape()
                                 .rounded_rect(left - pad, name_top - m, right + pad,
                                               date_top + label_height(ms::kDateSize) + m,
                                               ms::kLabelGroundRadius)
                                 .take(),
                             ms::kLabelGround, std::nullopt});
    }

    // The radius is limited to half the box's width and half its height.
    const double radius = std::min({s.w / 2, s.h / 2, ms::kSignatureRadius});
    // An inverted or zero-size box still gets its outline, but no fill.
    const bool empty = x1 <= x0 || y1 <= y0;
    ops.push_back(
        PathOp{PathShape().rounded_rect(x0, y0, x1, y1, radius).take(),
               empty ? std::nullopt : std::optional(ms::with_alpha(ms::kAccent, ms::kSignatureFillAlpha)),
               StrokeLook{ms::with_alpha(ms::kAccent, ms::kSignatureFrameAlpha), ms::kSignatureFrameWidth}});
    signature_content(ops, s, handwriting);

    // The signing line is painted after the signature content, so it lies over the content.
    ops.push_back(PathOp{PathShape().move_to({left, line_y}).line_to({right, line_y}).take(), std::nullopt,
                         StrokeLook{ms::kQuietInk, ms::kSignatureBaselineWidth}});
    // Both labels are limited to the inset width, so fitted_runs cuts a label that is too long.
    // Each baseline is the label's top plus its ascent.
    ops.push_back(TextOp{s.signer,
                         TextWeight::Bold,
                         ms::kSignerSize,
                         {left, name_top + ms::kLabelAscent * ms::kSignerSize},
                         ms::kLabelInk,
                         width});
    ops.push_back(TextOp{"Signed " + s.date,
                         TextWeight::Regular,
                         ms::kDateSize,
                         {left, date_top + ms::kLabelAscent * ms::kDateSize},
                         ms::kQuietInk,
                         width});
}

}  // namespace

std::vector<DrawOp> mark_drawing(const PageMarkSet& marks, const NoteTexts& note_texts,
                                 const LineWidth& line_width, HandwritingOutline handwriting) {
    std::vector<DrawOp> ops;
    // Annotations are drawn before signatures. A geometry kind other than the three handled here
    // adds nothing.
    for (const document::Annotation* a : marks.annotations) {
        const Rgba color = ms::marker(a->color);
        if (const auto* h = std::get_if<document::HighlightGeom>(&a->geom)) {
            highlight(ops, *h, color);
        } else if (const auto* i = std::get_if<document::InkGeom>(&a->geom)) {
            ink(ops, *i, color);
        } else if (const auto* n = std::get_if<document::NoteGeom>(&a->geom)) {
            // A note with no comment gets an empty body, so only its marker is drawn.
            auto body = note_texts.find(a->id);
            note(ops, *n, color, body == note_texts.end() ? std::string_view() : body->second, marks.page,
                 line_width);
        }
    }
    for (const document::Signature* s : marks.signatures) signature(ops, *s, handwriting);
    return ops;
}

NoteTexts note_texts_of(const std::vector<document::Comment>& comments) {
    NoteTexts texts;
    for (const document::Comment& c : comments)
        if (c.anno) texts.emplace(*c.anno, c.body);
    return texts;
}

}  // namespace pdf_viewer::engine
