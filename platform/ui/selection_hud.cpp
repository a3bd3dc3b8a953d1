/*
 * Lays out, draws and hit-tests the selection toolbar. layout measures both labels and lines up
 * Copy, the colour squares and Note from left to right, positioning the panel with place; draw
 * calls layout itself and paints over that geometry, so the returned hits match what is on screen.
 * hit only reads that stored geometry, so presses are tested against the last drawn frame.
 */
#include "platform/ui/selection_hud.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui::reader_hud {
namespace {

constexpr std::string_view kCopyLabel = "Copy";
constexpr std::string_view kNoteLabel = "Note";
constexpr double kPad = 4;          // inside the panel's edge
constexpr double kButtonPadX = 10;  // around a button's label
constexpr double kDotPitch = 24;    // width of one colour's hit square
constexpr double kGroupGap = 9;     // between the buttons and the dots; a divider sits in it
constexpr double kRadius = 8;

TextStyle label_style() { return TextStyle(SelectionHud::kTextSize, Weight::Medium); }

// The panel's top-left: centred above the selection, below it when the
// space above is too small, and then kept inside the bounds.
Point place(const Rect& selection, Size size, const Rect& bounds) {
    // First try above: the panel's bottom sits kGap over the selection's top; a selection at y0 =
    // 100 gives y = 100 − 8 − 36 = 56.
    double y = selection.y0 - SelectionHud::kGap - size.height;
    // Only the top bound is tested here; any other overflow, including past the bottom, is left to
    // kept_inside.
    if (y < bounds.y0) y = selection.y1 + SelectionHud::kGap;
    const Rect centred = Rect::from_origin_size({selection.centre().x - size.width / 2, y}, size);
    return centred.kept_inside(bounds).origin();
}

}  // namespace

SelectionHudHits SelectionHud::layout(TextRenderer& text, const Rect& selection_box,
                                      std::size_t color_count, const Rect& bounds) {
    const double copy_w = text.measure_styled(kCopyLabel, label_style()).width + 2 * kButtonPadX;
    const double note_w = text.measure_styled(kNoteLabel, label_style()).width + 2 * kButtonPadX;
    const double dots_w = static_cast<double>(color_count) * kDotPitch;
    // Worked: labels 30 and 28 wide with five colours give 8 + 50 + 48 + 120 + 18 = 244 units
    // across, 36 tall.
    const Size size{2 * kPad + copy_w + note_w + dots_w + 2 * kGroupGap, kHeight};
    const Point at = place(selection_box, size, bounds);

    SelectionHudHits hits;
    hits.box = Rect::from_origin_size(at, size);
    // Controls span the panel height minus kPad at top and bottom, 28 units.
    const double y0 = hits.box.y0 + kPad;
    const double y1 = hits.box.y1 - kPad;
    double x = hits.box.x0 + kPad;
    hits.copy = {x, y0, x + copy_w, y1};
    x += copy_w + kGroupGap;
    for (std::size_t i = 0; i < color_count; ++i, x += kDotPitch)
        hits.colors.push_back({x, y0, x + kDotPitch, y1});
    // The gap after the last dot; with no colours the two gaps sit side by side.
    x += kGroupGap;
    hits.note = {x, y0, x + note_w, y1};
    return hits;
}

std::optional<HudChoice> SelectionHud::hit(const SelectionHudHits& hits, Point point) {
    // Testing the box first makes everything outside return nothing; padding, gaps and dividers
    // fall through to Inside.
    if (!hits.box.contains(point)) return std::nullopt;
    if (hits.copy.contains(point)) return HudChoice{HudChoice::Kind::Copy};
    for (std::size_t i = 0; i < hits.colors.size(); ++i)
        if (hits.colors[i].contains(point)) return HudChoice{HudChoice::Kind::Color, i};
    if (hits.note.contains(point)) return HudChoice{HudChoice::Kind::Note};
    return HudChoice{HudChoice::Kind::Inside};
}

SelectionHudHits SelectionHud::draw(Scene& scene, TextRenderer& text, const Theme& theme,
                                    const Rect& selection_box, std::optional<Point> pointer,
                                    std::span<const Color> colors, std::size_t current_color,
                                    const Rect& bounds) {
    // Geometry comes from layout with the count of `colors`, so hits.colors[i] is the square of
    // colors[i].
    SelectionHudHits hits = layout(text, selection_box, colors.size(), bounds);
    const Colors& c = theme.colors;
    auto hovered = [&](const Rect& r) { return pointer && r.contains(*pointer); };

    surface::shadow(scene, theme, hits.box, kRadius, 6);
    scene.fill_rounded_rect(hits.box, kRadius, c.chrome);
    surface::edge_on(scene, theme, hits.box, kRadius);

    for (const auto& [rect, label] : {std::pair{hits.copy, kCopyLabel}, std::pair{hits.note, kNoteLabel}}) {
        if (hovered(rect)) scene.fill_rounded_rect(rect, 6, c.surface_hover);
        const Size size = text.measure_styled(label, label_style());
        // Labels are centred in their buttons by their measured box.
        const Point origin{rect.centre().x - size.width / 2, rect.centre().y - size.height / 2};
        text.draw_text_styled(scene, label, origin, c.text_primary, label_style());
    }
    // Dividers between the buttons and the dots.
    for (double x : {hits.copy.x1 + kGroupGap / 2, hits.note.x0 - kGroupGap / 2})
        scene.fill_rect({x - 0.5, hits.box.y0 + 9, x + 0.5, hits.box.y1 - 9}, c.border);

    // A current_color past the last colour matches no index, so no ring is drawn.
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const Point centre = hits.colors[i].centre();
        // The ring's radius, kDotRadius + 2.5 = 9.5, leaves a gap around the 7-unit dot; a hovered
        // dot grows to 8.
        if (i == current_color) scene.stroke_circle(centre, kDotRadius + 2.5, c.text_secondary, 1.5);
        scene.fill_circle(centre, hovered(hits.colors[i]) ? kDotRadius + 1 : kDotRadius, colors[i]);
    }
    return hits;
}

}  // namespace kesa_ui::reader_hud
