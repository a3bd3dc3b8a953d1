/*
 * Paints a page's review marks in screen space: each mark's page-unit geometry is multiplied by
 * the zoom z and offset by the page's screen origin. draw_page_marks goes through the annotations
 * in list order, dispatching on the geometry variant to the highlight, ink or note painter, then
 * draws every signature over them. Selection comes from the id in PageMarks and adds handles or a
 * ring. note_marker_size, ink_width and ink_path are exported alongside the painters that use
 * them.
 */
#include "ui/marks.h"

#include <algorithm>
#include <string>

#include "platform/ui/path.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/base/text.h"

namespace pdf_viewer::ui {
namespace {

using document::Annotation;
using document::Signature;
using kesa_ui::Color;
using kesa_ui::Path;
using kesa_ui::Point;
using kesa_ui::Rect;
using kesa_ui::StrokeStyle;

// 92 of 255, about 0.36 opacity for the highlight fill.
constexpr double kHighlightAlpha = 92 / 255.0;
constexpr double kHandle = 6;
constexpr Color kLabelInk{0.278, 0.333, 0.412, 1};
constexpr Color kQuietInk{0.580, 0.639, 0.722, 1};
// A ground behind the signer's name and date, so they read over page text.
constexpr Color kLabelGround{1, 1, 1, 217 / 255.0};
constexpr double kLabelGroundPad = 3;       // beyond the text insets, across
constexpr double kLabelGroundMargin = 1.5;  // above the name and below the date
constexpr double kLabelGroundRadius = 2.5;

StrokeStyle round_stroke(double width) { return StrokeStyle(width, kesa_ui::LineJoin::Round, kesa_ui::LineCap::Round); }

// Caps a radius at half the shorter side; e.g. a 40 × 4 rectangle with a maximum of 5 gets radius
// 2.
double corner(const Rect& r, double max_radius) { return std::min({r.width() / 2, r.height() / 2, max_radius}); }

Color marker_color(const kesa_ui::Theme& theme, document::AnnoColor color) {
    return theme.colors.marker(static_cast<std::size_t>(color));
}

void draw_highlight(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const document::HighlightGeom& g,
                    Color color, bool selected, Point origin, double z) {
    // Each edge is origin plus page coordinate times z; e.g. x 100, w 50 at z 2 with origin.x 10
    // spans 210 to 310.
    const Rect r{origin.x + g.x * z, origin.y + g.y * z, origin.x + (g.x + g.w) * z, origin.y + (g.y + g.h) * z};
    scene.fill_rect(r, color.with_alpha(kHighlightAlpha));
    if (!selected) return;
    scene.stroke_rect(r, color, 1.5);
    // Selection adds a 1.5 outline and a white 6 × 6 handle with an accent border centred on each
    // corner.
    for (Point c : {Point{r.x0, r.y0}, Point{r.x1, r.y0}, Point{r.x0, r.y1}, Point{r.x1, r.y1}}) {
        const Rect handle = Rect::centred(c, {kHandle, kHandle});
        scene.fill_rect(handle, Color{1, 1, 1, 1});
        scene.stroke_rect(handle, theme.colors.accent, 1.0);
    }
}

void draw_ink(kesa_ui::Scene& scene, const document::InkGeom& g, Color color, Point origin, double z) {
    if (g.points.size() < 2) return;
    std::vector<Point> points;
    points.reserve(g.points.size());
    for (const auto& p : g.points) points.push_back({origin.x + p.x * z, origin.y + p.y * z});
    scene.stroke_path(ink_path(points), round_stroke(ink_width(z)), color);
}

void draw_note(kesa_ui::Scene& scene, const document::NoteGeom& g, Color color, bool selected, Point origin,
               double z) {
    // The marker's size comes from the zoom alone, not from the page, and it grows down and right
    // from the anchor.
    const double m = note_marker_size(z);
    const Rect r{origin.x + g.x * z, origin.y + g.y * z, origin.x + g.x * z + m, origin.y + g.y * z + m};
    if (selected) {
        // A negative inset grows the ring 2.5 beyond the marker; it is drawn first, so the marker
        // covers its inner part.
        const Rect ring = r.inset(-2.5);
        scene.stroke_rounded_rect(ring, corner(ring, 5), Color{1, 1, 1, 1}, 2.0);
    }
    scene.fill_rounded_rect(r, std::min(m / 2, 3.0), color);
    // A translucent dark triangle in the bottom-right corner, 36% of the side on each leg.
    const double fold = 0.36 * m;
    scene.fill_path(Path().move_to({r.x1 - fold, r.y1}).line_to({r.x1, r.y1}).line_to({r.x1, r.y1 - fold}).close(),
                    Color{0, 0, 0, 0.18});
    const StrokeStyle line = round_stroke(std::max(1.2 * z, 0.8));
    for (int i = 0; i < 3; ++i) {
        // Three lines at 32%, 50% and 68% of the marker's height, inset 20% of its side from each
        // edge.
        const double y = r.y0 + (0.32 + 0.18 * i) * m;
        scene.stroke_path(Path().move_to({r.x0 + 0.2 * m, y}).line_to({r.x1 - 0.2 * m, y}), line,
                          Color{1, 1, 1, 0.863});
    }
}

void draw_signature(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                    const Signature& s, Point origin, double z) {
    const Rect r{origin.x + s.x * z, origin.y + s.y * z, origin.x + (s.x + s.w) * z, origin.y + (s.y + s.h) * z};
    // The signing line sits 62% down the box; the name starts 3 below it and the date 2 below the
    // name's measured height.
    const double line_y = r.y0 + 0.62 * r.height();
    const double name_size = std::max(8.5 * z, 8.0), date_size = std::max(7.5 * z, 7.0);
    const Point name_at{r.x0 + 8, line_y + 3};
    // An empty signer is measured as "M", so the date keeps one line's height below the line.
    const double name_h = text.measure_weighted(s.signer.empty() ? "M" : s.signer, name_size,
                                                kesa_ui::Weight::Semibold).height;
    const std::string date = "Signed " + s.date;
    const Point date_at{r.x0 + 8, name_at.y + name_h + 2};
    // The labels' ground goes under the frame, so the frame's edge stays
    // whole where the labels reach past the box.
    if (r.width() > 16) {
        const double m = kLabelGroundMargin * z, pad = kLabelGroundPad * z;
        const Rect ground{r.x0 + 8 - pad, name_at.y - m, r.x1 - 8 + pad,
                          date_at.y + text.measure(date, date_size).height + m};
        scene.fill_rounded_rect(ground, corner(ground, kLabelGroundRadius * z), kLabelGround);
    }

    const double radius = corner(r, 3);
    scene.fill_rounded_rect(r, radius, theme.colors.accent.with_alpha(16 / 255.0));
    scene.stroke_rounded_rect(r, radius, theme.colors.accent.with_alpha(150 / 255.0), 1.2);
    // The ink area is the box's top 56% less a 10% top margin and 6% margins on each side, so it
    // stays above the line at 62%.
    const Rect area{r.x0 + 0.06 * r.width(), r.y0 + 0.1 * r.height(), r.x1 - 0.06 * r.width(),
                    r.y0 + 0.56 * r.height()};
    draw_signature_content(scene, text, area, s.strokes, s.signer, kSignatureInk);

    scene.stroke_path(Path().move_to({r.x0 + 8, line_y}).line_to({r.x1 - 8, line_y}), StrokeStyle(1.0), kQuietInk);
    // The clip holds the labels within 8 of each side but lets them run down to 40 × z below the
    // box.
    scene.push_clip({r.x0 + 8, r.y0, r.x1 - 8, r.y1 + 40 * z});
    text.draw_text_weighted(scene, s.signer, name_at, kLabelInk, name_size, kesa_ui::Weight::Semibold);
    text.draw_text(scene, date, date_at, kQuietInk, date_size);
    scene.pop_clip();
}

}  // namespace

// At least 16 screen units; e.g. zoom 0.5 gives 16 rather than 11.
double note_marker_size(double zoom) { return std::max(22 * zoom, 16.0); }

// At least 1.5; e.g. zoom 1 gives 2.4, zoom 0.5 gives 1.5 rather than 1.2.
double ink_width(double zoom) { return std::max(2.4 * zoom, 1.5); }

Path ink_path(std::span<const Point> p) {
    Path path;
    if (p.size() < 2) return path;
    path.move_to(p[0]);
    Point current = p[0];
    // Runs quadratic curves between midpoints of consecutive points, each using the point itself
    // as control, raised to cubics by placing both controls two thirds of the way toward it. For
    // (0,0), (10,0), (10,10): the first curve runs straight to (5,0) since its control is its
    // start, the second bends round (10,0) to (10,5).
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        // A quadratic segment with control p[i], as the cubic Cairo draws.
        const Point q = p[i];
        const Point end{(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2};
        path.curve_to({current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)},
                      {end.x + 2.0 / 3 * (q.x - end.x), end.y + 2.0 / 3 * (q.y - end.y)}, end);
        current = end;
    }
    // The midpoint walk stops halfway along the last segment, so a straight piece finishes at the
    // last point, (10,10) in the example.
    path.line_to(p.back());
    return path;
}

const std::string& handwriting_family() {
    // The static keeps the first answer for the process's life, so a font installed later is not
    // picked up.
    static const std::string family =
        kesa_ui::font_available(kHandwritingFamily) ? std::string(kHandwritingFamily) : std::string("Serif Italic");
    return family;
}

void draw_signature_content(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const Rect& area,
                            const std::optional<std::vector<document::Stroke>>& strokes,
                            std::string_view signer, Color ink) {
    // Areas 1 unit or less on either side draw nothing.
    if (area.width() <= 1 || area.height() <= 1) return;
    if (strokes) {
        // The stroke width is 6% of the area's height, clamped between 1.4 and 3.
        const StrokeStyle style = round_stroke(std::clamp(0.06 * area.height(), 1.4, 3.0));
        for (const document::Stroke& stroke : *strokes) {
            if (stroke.size() < 2) continue;
            Path path;
            for (std::size_t i = 0; i < stroke.size(); ++i) {
                // Stroke points are fractions of the area, clamped into 0..1, so every point lands
                // inside it.
                const Point p{area.x0 + std::clamp(stroke[i].x, 0.0, 1.0) * area.width(),
                              area.y0 + std::clamp(stroke[i].y, 0.0, 1.0) * area.height()};
                i == 0 ? path.move_to(p) : path.line_to(p);
            }
            scene.stroke_path(path, style, ink);
        }
        return;
    }
    // A blank signer draws kBlankSignatureText in the handwriting face instead of nothing.
    const std::string label = base::is_blank(signer) ? std::string(kBlankSignatureText) : std::string(signer);
    // The starting size is 85% of the area's height, kept within 9 to 30; e.g. height 20 gives 17.
    kesa_ui::TextStyle style(std::clamp(0.85 * area.height(), 9.0, 30.0));
    style.family = handwriting_family();
    kesa_ui::Size size = text.measure_styled(label, style);
    // Text too wide shrinks in proportion and is measured again; e.g. 200 wide in a 150 area at
    // size 20 becomes 15. The floor of 7 takes precedence over fitting.
    if (size.width > area.width() && size.width > 0) {
        style.size = std::max(style.size * area.width() / size.width, 7.0);
        size = text.measure_styled(label, style);
    }
    text.draw_text_styled(scene, label, {area.centre().x - size.width / 2, area.centre().y - size.height / 2}, ink,
                          style);
}

void draw_page_marks(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                     const PageMarks& marks, Point origin, double z) {
    // List order is paint order, so later annotations cover earlier ones.
    for (const Annotation* a : marks.annotations) {
        const Color color = marker_color(theme, a->color);
        // Only the highlight and note painters take the selected flag; ink ignores it.
        const bool selected = marks.selected_annotation && *marks.selected_annotation == a->id;
        if (const auto* h = std::get_if<document::HighlightGeom>(&a->geom))
            draw_highlight(scene, theme, *h, color, selected, origin, z);
        else if (const auto* ink = std::get_if<document::InkGeom>(&a->geom))
            draw_ink(scene, *ink, color, origin, z);
        else if (const auto* note = std::get_if<document::NoteGeom>(&a->geom))
            draw_note(scene, *note, color, selected, origin, z);
    }
    for (const Signature* s : marks.signatures) draw_signature(scene, text, theme, *s, origin, z);
}

}  // namespace pdf_viewer::ui
