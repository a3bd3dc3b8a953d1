/*
 * Lays out and draws a popup card holding the marker swatches in one row, placed under a toolbar
 * button. The layout step fixes the card's rectangle and each swatch's rectangle. Drawing reads
 * that layout together with the current colour index and the pointer, enlarging the swatch under
 * the pointer and ringing the current one.
 */
#include "ui/color_popup.h"

#include <algorithm>

#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

constexpr double kPitch = 28;
constexpr double kPad = 6;
constexpr double kGap = 4;  // between the button and the card
constexpr double kRadius = 8;
constexpr double kDotRadius = 8;
constexpr double kRingRadius = 11;

}  // namespace

ColorPopupLayout lay_out_color_popup(const Rect& button, const Rect& window) {
    // With five colours the card is 12 + 5 × 28 = 152 wide and 12 + 28 = 40 tall.
    const double width = 2 * kPad + kColorCount * kPitch;
    const double height = 2 * kPad + kPitch;
    // Centres the card on the button and holds it inside the window. The max keeps the upper bound
    // from falling below window.x0 in a window narrower than the card, which std::clamp requires;
    // such a card starts at the left edge. A button centred at x 50 gives 50 - 76 = -26, which is
    // clamped to 0.
    const double left = std::clamp(button.centre().x - width / 2, window.x0, std::max(window.x1 - width, window.x0));
    ColorPopupLayout l;
    l.box = {left, button.y1 + kGap, left + width, button.y1 + kGap + height};
    for (std::size_t i = 0; i < kColorCount; ++i) {
        const double x = l.box.x0 + kPad + double(i) * kPitch;
        l.swatches[i] = {x, l.box.y0 + kPad, x + kPitch, l.box.y0 + kPad + kPitch};
    }
    return l;
}

void draw_color_popup(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const ColorPopupLayout& l,
                      std::size_t current, std::optional<kesa_ui::Point> pointer) {
    kesa_ui::surface::shadow(scene, theme, l.box, kRadius, 6);
    kesa_ui::surface::card(scene, theme, l.box, kRadius);
    for (std::size_t i = 0; i < kColorCount; ++i) {
        const Rect& r = l.swatches[i];
        const kesa_ui::Color color = theme.colors.marker(i);
        const bool over = pointer && r.contains(*pointer);
        // A hovered or current dot grows by one; only the current dot also gets the ring of radius
        // 11.
        scene.fill_circle(r.centre(), over || i == current ? kDotRadius + 1 : kDotRadius, color);
        if (i == current) scene.stroke_circle(r.centre(), kRingRadius, color, 2.0);
    }
}

}  // namespace pdf_viewer::ui
