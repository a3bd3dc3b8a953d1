/*
 * Picks button face colours from the theme and paints chips. face_colors gives the resting,
 * hovered and pressed faces, and chip_colors adds the disabled and active cases on top of it.
 * paint draws the chip through paint_chip, then centres a clipped label in the colour chip_colors
 * picks.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

// Linear blend of every component, alpha included; t = 0 gives `from`, t = 1 gives `to`.
Color mix(Color from, Color to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

}  // namespace

namespace button {

FaceColors face_colors(const Theme& theme, bool hovered, bool pressed) {
    const Colors& c = theme.colors;
    if (pressed) return {c.surface_pressed, c.border, c.text_primary};
    if (hovered) return {c.surface_hover, c.border, c.text_primary};
    return {c.surface, c.border, c.text_primary};
}

}  // namespace button

button::FaceColors Button::chip_colors(const Theme& theme, ButtonState state) {
    const Colors& c = theme.colors;
    if (!state.enabled) return {c.surface, c.border, c.text_muted};
    if (state.active) {
        // Hovering an active chip tints it a little further towards the accent.
        const double t = state.pressed ? 0.3 : state.hovered ? 0.15 : 0.0;
        return {mix(c.accent_soft, c.accent, t), c.accent, c.accent};
    }
    return button::face_colors(theme, state.hovered, state.pressed);
}

void Button::paint_chip(Scene& scene, const Theme& theme, const Rect& rect, ButtonState state) {
    if (rect.is_empty()) return;
    const button::FaceColors face = chip_colors(theme, state);
    // Capped at half the height so a short chip becomes a pill instead of having overlapping
    // corners.
    const double radius = std::min(theme.radius, rect.height() / 2);
    scene.fill_rounded_rect(rect, radius, face.fill);
    // Insetting by half a unit keeps the 1-unit stroke inside the rect.
    scene.stroke_rounded_rect(rect.inset(0.5), radius, face.border, 1.0);
}

void Button::paint(Scene& scene, TextRenderer& text, const Theme& theme, const Rect& rect,
                   std::string_view label, ButtonState state, double text_size) {
    paint_chip(scene, theme, rect, state);
    if (label.empty() || rect.is_empty()) return;
    const TextStyle style(text_size > 0 ? text_size : theme.text_body, Weight::Medium);
    const Size size = text.measure_styled(label, style);
    const Point origin{rect.centre().x - size.width / 2, rect.centre().y - size.height / 2};
    scene.push_clip(rect);
    text.draw_text_styled(scene, label, origin, chip_colors(theme, state).label, style);
    scene.pop_clip();
}

}  // namespace kesa_ui
