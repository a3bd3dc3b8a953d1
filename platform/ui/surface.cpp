/*
 * Draws themed surfaces on a Scene by filling and stroking rectangles and rounded rectangles in
 * the Theme's colours. card stacks shadow, surface fill and edge in that order, so the fill covers
 * the shadow's inside and the hairline lies on top. panel_border narrows the rectangle to a
 * 1-pixel strip along one side.
 */
#include "platform/ui/surface.h"

#include "platform/ui/scene.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace surface {

void shadow(Scene& scene, const Theme& theme, const Rect& rect, double radius, double elevation) {
    constexpr int kSteps = 4;
    const Color base = theme.colors.shadow;
    // Widest layer first. With elevation 6 the spreads are 6, 4.5, 3 and 1.5, each shifted down 3
    // and faded by 1/5, so the overlap darkens towards the rectangle.
    for (int i = kSteps; i >= 1; --i) {
        const double spread = elevation * i / kSteps;
        const Rect r = rect.inset(-spread).translated(0, elevation * 0.5);
        scene.fill_rounded_rect(r, radius + spread, base.faded(1.0 / (kSteps + 1)));
    }
}

void edge_on(Scene& scene, const Theme& theme, const Rect& rect, double radius) {
    // Inset by half a pixel, so the 1-wide stroke centred on the path covers exactly the outermost
    // pixel inside `rect`.
    scene.stroke_rounded_rect(rect.inset(0.5), radius, theme.colors.border, 1.0);
}

void card(Scene& scene, const Theme& theme, const Rect& rect, double radius) {
    shadow(scene, theme, rect, radius, 6);
    scene.fill_rounded_rect(rect, radius, theme.colors.surface);
    edge_on(scene, theme, rect, radius);
}

void fill_scrim(Scene& scene, const Rect& rect) {
    scene.fill_rect(rect, Color{0, 0, 0, kScrimAlpha});
}

void selection_tier(Scene& scene, const Theme& theme, const Rect& rect, double radius) {
    scene.fill_rounded_rect(rect, radius, theme.colors.accent_soft);
    scene.stroke_rounded_rect(rect.inset(0.5), radius, theme.colors.accent, 1.0);
}

void hover_tier(Scene& scene, const Theme& theme, const Rect& rect, double radius) {
    scene.fill_rounded_rect(rect, radius, theme.colors.surface_hover);
}

}  // namespace surface

namespace chrome::shell {

void panel_ground(Scene& scene, const Theme& theme, const Rect& rect) {
    scene.fill_rect(rect, theme.colors.chrome);
}

void panel_border(Scene& scene, const Theme& theme, const Rect& rect, Side side) {
    Rect line = rect;
    switch (side) {
    // Each case moves one edge to within 1 of its opposite, leaving the strip inside `rect`.
    case Side::Top: line.y1 = rect.y0 + 1; break;
    case Side::Bottom: line.y0 = rect.y1 - 1; break;
    case Side::Left: line.x1 = rect.x0 + 1; break;
    case Side::Right: line.x0 = rect.x1 - 1; break;
    }
    scene.fill_rect(line, theme.colors.border);
}

}  // namespace chrome::shell
}  // namespace kesa_ui
