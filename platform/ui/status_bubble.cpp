/*
 * Computes the status bubble's opacity from stored instants and draws its pill and chevron shapes.
 * poke, and leaving hover, restart a hold after which alpha fades linearly to zero; hovering pins
 * it at full opacity, and losing focus hides it once kUnfocusedHide has passed. alpha depends only
 * on those instants and `now`, so callers ask needs_frame each frame whether to keep animating.
 */
#include "platform/ui/status_bubble.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/path.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

// Milliseconds as a double keep sub-millisecond fractions, so the fade moves smoothly between
// frames.
double millis_between(Instant from, Instant to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void StatusBubble::poke(Instant now) { m_poked_at = now; }

void StatusBubble::set_hover(bool hovered, Instant now) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    // Leaving the bubble restarts the hold at `now`, so it stays fully visible for kHold before
    // fading; entering changes no timestamp.
    if (!hovered) m_poked_at = now;
}

void StatusBubble::set_focused(bool focused, Instant now) {
    if (focused == m_focused) return;
    m_focused = focused;
    if (focused) {
        m_unfocused_at.reset();
    } else {
        m_unfocused_at = now;
    }
}

double StatusBubble::alpha(Instant now) const {
    if (m_hovered) return 1.0;
    // Being unfocused long enough hides the bubble even inside a hold, since this is checked
    // before the poke time.
    if (m_unfocused_at && now - *m_unfocused_at >= kUnfocusedHide) return 0.0;
    if (!m_poked_at) return 0.0;
    const double elapsed = millis_between(*m_poked_at, now);
    const double hold = static_cast<double>(kHold.count());
    if (elapsed <= hold) return 1.0;
    // Past the hold alpha falls linearly: halfway through kFade it is 0.5, and the clamp pins it
    // at 0 after.
    return std::clamp(1.0 - (elapsed - hold) / static_cast<double>(kFade.count()), 0.0, 1.0);
}

bool StatusBubble::needs_frame(Instant now) const {
    // A visible bubble that is not hovered is holding, fading or about to hide.
    return !m_hovered && alpha(now) > 0;
}

namespace status_bubble {
namespace {

constexpr double kPadY = 5;

TextStyle pill_style(double text_size) { return TextStyle(text_size, Weight::Medium); }

}  // namespace

Size pill_size(TextRenderer& text_renderer, std::string_view text, double text_size, double min_height) {
    const Size size = text_renderer.measure_styled(text, pill_style(text_size));
    // Height never drops below min_height: text 16 tall gives 16 + 10 = 26, raised to 28 when
    // min_height is 28.
    return {size.width + 2 * kPadX, std::max(size.height + 2 * kPadY, min_height)};
}

void draw_pill(Scene& scene, TextRenderer& text_renderer, const Theme& theme, const Rect& rect,
               std::string_view text, double text_size) {
    if (rect.is_empty()) return;
    // Half the height as radius gives fully round ends.
    const double radius = rect.height() / 2;
    surface::shadow(scene, theme, rect, radius, 4);
    scene.fill_rounded_rect(rect, radius, theme.colors.surface);
    surface::edge_on(scene, theme, rect, radius);
    const TextStyle style = pill_style(text_size);
    const Size size = text_renderer.measure_styled(text, style);
    text_renderer.draw_text_styled(scene, text,
                                   {rect.centre().x - size.width / 2, rect.centre().y - size.height / 2},
                                   theme.colors.text_primary, style);
}

void draw_chevron(Scene& scene, const Rect& box16, ChevronDirection direction, Color color) {
    // An open "V" 6 units across its opening and 3 deep, in the box's middle,
    // its tip towards `direction` (dx, dy).
    double dx = 0;
    double dy = 0;
    switch (direction) {
    case ChevronDirection::Left: dx = -1; break;
    case ChevronDirection::Right: dx = 1; break;
    case ChevronDirection::Up: dy = -1; break;
    case ChevronDirection::Down: dy = 1; break;
    }
    const Point c = box16.centre();
    // Sizes scale from the 16-unit design box by its smaller side: a 32 × 24 box gives s = 1.5, an
    // opening of 9, a depth of 4.5 and a 2.625 stroke.
    const double s = std::min(box16.width(), box16.height()) / 16;
    const double half = 3 * s;
    const double depth = 1.5 * s;
    // The opening runs across the direction: (−dy, dx).
    Path path;
    // For Right (dx = 1, dy = 0) the points are (c.x − depth, c.y + half), the tip (c.x + depth,
    // c.y), then (c.x − depth, c.y − half).
    path.move_to({c.x - dx * depth - dy * half, c.y - dy * depth + dx * half})
        .line_to({c.x + dx * depth, c.y + dy * depth})
        .line_to({c.x - dx * depth + dy * half, c.y - dy * depth - dx * half});
    scene.stroke_path(path, StrokeStyle(1.75 * s, LineJoin::Round, LineCap::Round), color);
}

}  // namespace status_bubble
}  // namespace kesa_ui
