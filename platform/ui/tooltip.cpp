/*
 * Tracks the hovered region with a start time to decide when its tooltip shows, and places and
 * draws the pill beside that region within bounds.
 */
#include "platform/ui/tooltip.h"

#include <algorithm>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {

void Tooltip::set_region(std::optional<TooltipRegion> region, Instant now) {
    // An equal region, with the same rectangle and text, keeps its start time, so a steady hover
    // does not restart the delay.
    if (region == m_region) return;
    m_region = std::move(region);
    m_since = now;
}

bool Tooltip::tick(Instant now) const { return m_region && now - m_since >= kDelay; }

// While a region is set this is the opposite of tick; with none, both are false.
bool Tooltip::needs_frame(Instant now) const { return m_region && now - m_since < kDelay; }

namespace tooltip {
namespace {

constexpr double kPadX = 8;
constexpr double kPadY = 4;
constexpr double kGap = 6;  // between the region and the pill

TextStyle tooltip_style(const Theme& theme) { return TextStyle(theme.text_small, Weight::Medium); }

}  // namespace

Rect hover_tooltip_rect(TextRenderer& text_renderer, const Theme& theme, const Rect& region,
                        std::string_view text, const Rect& bounds) {
    const Size size = text_renderer.measure_styled(text, tooltip_style(theme));
    const double w = size.width + 2 * kPadX;
    const double h = size.height + 2 * kPadY;
    double y = region.y1 + kGap;
    // Flips above only when the pill overflows below and fits above; otherwise it stays below and
    // kept_inside holds it within bounds.
    if (y + h > bounds.y1 && region.y0 - kGap - h >= bounds.y0) y = region.y0 - kGap - h;
    return Rect::from_origin_size({region.centre().x - w / 2, y}, {w, h}).kept_inside(bounds);
}

void draw_hover_tooltip(Scene& scene, TextRenderer& text_renderer, const Theme& theme,
                        const Rect& region, std::string_view text, const Rect& bounds) {
    if (text.empty()) return;
    const Rect pill = hover_tooltip_rect(text_renderer, theme, region, text, bounds);
    // A half-height radius gives round ends; the shadow is the pill grown by 1 and moved down 1.
    const double radius = pill.height() / 2;
    scene.fill_rounded_rect(pill.inset(-1).translated(0, 1), radius + 1, theme.colors.shadow);
    scene.fill_rounded_rect(pill, radius, theme.colors.toast_ground);
    text_renderer.draw_text_styled(scene, text, {pill.x0 + kPadX, pill.y0 + kPadY},
                                   theme.colors.toast_text, tooltip_style(theme));
}

}  // namespace tooltip
}  // namespace kesa_ui
