/*
 * Lays out equal-width items across a rectangle, hit-tests them and paints the segmented control.
 * paint returns the same rectangles item_rects computes, so hit-testing matches what was drawn.
 */
#include "platform/ui/toggle_group.h"

#include <algorithm>

#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

constexpr double kTrackInset = 3;  // from the track's edge to a raised item

}  // namespace

std::vector<Rect> ToggleGroup::item_rects(const Rect& rect, std::size_t count) {
    std::vector<Rect> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Edges computed from the fraction, so the items tile the rectangle exactly.
        const double x0 = rect.x0 + rect.width() * static_cast<double>(i) / static_cast<double>(count);
        // The last item ends exactly at rect.x1, so rounding leaves no gap; e.g. width 100 split
        // in 3 gives edges 0, 33.3, 66.7, 100. A count of 0 gives no items.
        const double x1 = i + 1 == count ? rect.x1
                                         : rect.x0 + rect.width() * static_cast<double>(i + 1) /
                                                         static_cast<double>(count);
        items.push_back({x0, rect.y0, x1, rect.y1});
    }
    return items;
}

std::optional<std::size_t> ToggleGroup::hit(std::span<const Rect> items, Point point) {
    // The first item containing the point wins.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].contains(point)) return i;
    return std::nullopt;
}

std::vector<Rect> ToggleGroup::paint(Scene& scene, TextRenderer& text, const Theme& theme,
                                     const Rect& rect, std::span<const std::string_view> labels,
                                     std::size_t selected, std::optional<Point> pointer,
                                     double text_size) {
    std::vector<Rect> items = item_rects(rect, labels.size());
    // The rectangles are still returned for an empty rect, without drawing.
    if (rect.is_empty()) return items;
    const Colors& c = theme.colors;
    // The corner radius is capped at half the height; raised items use it less the inset, at least
    // 2.
    const double radius = std::min(theme.radius, rect.height() / 2);
    scene.fill_rounded_rect(rect, radius, c.surface_pressed);
    const double inner_radius = std::max(radius - kTrackInset, 2.0);
    const TextStyle style(text_size, Weight::Medium);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Rect face = items[i].inset(kTrackInset);
        // A selected index out of range matches no item, so none is raised.
        const bool is_selected = i == selected;
        const bool hovered = pointer && items[i].contains(*pointer);
        if (is_selected) {
            surface::shadow(scene, theme, face, inner_radius, 2);
            scene.fill_rounded_rect(face, inner_radius, c.surface);
        } else if (hovered) {
            scene.fill_rounded_rect(face, inner_radius, c.surface_hover);
        }
        const Size size = text.measure_styled(labels[i], style);
        const Point origin{face.centre().x - size.width / 2, face.centre().y - size.height / 2};
        const Color color = is_selected || hovered ? c.text_primary : c.text_secondary;
        // Clipping to the face keeps a label wider than its item from spilling into its
        // neighbours.
        scene.push_clip(face);
        text.draw_text_styled(scene, labels[i], origin, color, style);
        scene.pop_clip();
    }
    return items;
}

}  // namespace kesa_ui
