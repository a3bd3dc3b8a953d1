#pragma once
// A segmented control: a row of equal items on a recessed track, the
// selected one raised as a card. The caller keeps the selection and
// hit-tests the item rectangles that paint returns.
// Thread: UI thread only.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

class ToggleGroup {
public:
    // Splits `rect` into one equal-width item per label (together they cover
    // `rect` exactly), draws the track, the raised selected item (none when
    // `selected` is out of range) and the centred labels at `text_size`; an
    // item under `pointer` is drawn hovered. Returns the item rectangles in
    // label order.
    static std::vector<Rect> paint(Scene& scene, TextRenderer& text, const Theme& theme,
                                   const Rect& rect, std::span<const std::string_view> labels,
                                   std::size_t selected, std::optional<Point> pointer,
                                   double text_size);
    // The item rectangles paint uses, without drawing.
    static std::vector<Rect> item_rects(const Rect& rect, std::size_t count);
    // The index of the item containing `point`.
    static std::optional<std::size_t> hit(std::span<const Rect> items, Point point);
};

}  // namespace kesa_ui
