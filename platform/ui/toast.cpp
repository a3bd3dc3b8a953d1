/*
 * Computes the toast's fade from the time since it was shown and paints it as a bottom-centred
 * pill, wrapping long text and drawing everything under one pushed alpha layer.
 */
#include "platform/ui/toast.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui::toast {

double opacity(Instant shown_at, Instant now) {
    using std::chrono::duration;
    const double elapsed = duration<double, std::milli>(now - shown_at).count();
    const double hold = static_cast<double>(kHold.count());
    const double fade = static_cast<double>(kFade.count());
    // A now earlier than shown_at counts as held; e.g. 2800 ms after showing, 1 - 200 / 400 gives
    // 0.5.
    if (elapsed <= hold) return 1.0;
    return std::clamp(1.0 - (elapsed - hold) / fade, 0.0, 1.0);
}

// The comparison is strict, so at hold plus fade, where opacity reaches 0, the toast is no longer
// visible.
bool is_visible(Instant shown_at, Instant now) { return now - shown_at < kHold + kFade; }

void paint_transient(Scene& scene, TextRenderer& text_renderer, const Theme& theme,
                     const Rect& area, std::string_view text, Instant shown_at, Instant now,
                     double alpha) {
    const double fade = opacity(shown_at, now) * std::clamp(alpha, 0.0, 1.0);
    if (text.empty() || fade <= 0 || area.is_empty()) return;

    constexpr double kPadX = 18;
    constexpr double kPadY = 10;
    constexpr double kBottomGap = 28;
    // Text is limited to the area width less both paddings and a further 48, but never below 80.
    const double max_text = std::max(area.width() - 2 * kPadX - 48, 80.0);
    TextStyle style(theme.text_body, Weight::Medium);
    Size size = text_renderer.measure_styled(text, style);
    // Only text too wide for one line is re-measured wrapped and centred; short text keeps its
    // single-line size.
    if (size.width > max_text) {
        style.wrap_width = max_text;
        style.align = TextAlign::Centre;
        size = text_renderer.measure_styled(text, style);
    }
    const double w = size.width + 2 * kPadX;
    const double h = size.height + 2 * kPadY;
    const Rect pill{area.centre().x - w / 2, area.y1 - kBottomGap - h, area.centre().x + w / 2,
                    area.y1 - kBottomGap};

    scene.push_alpha(fade);
    // The shadow is the pill grown by 2 and moved down 2; half-height radii give round ends.
    scene.fill_rounded_rect(pill.inset(-2).translated(0, 2), h / 2 + 2, theme.colors.shadow);
    scene.fill_rounded_rect(pill, h / 2, theme.colors.toast_ground);
    text_renderer.draw_text_styled(scene, text, {pill.x0 + kPadX, pill.y0 + kPadY},
                                   theme.colors.toast_text, style);
    scene.pop_alpha();
}

}  // namespace kesa_ui::toast
