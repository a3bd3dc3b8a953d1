#pragma once
// The floating toolbar over a finished text selection: a "Copy" button, one
// dot per marker colour and a "Note" button on a small panel. It sits centred
// above the selection (below it when there is no room above), kept inside
// the caller's bounds. Drawing returns the hit geometry; the caller keeps it
// for the next press.
// Thread: UI thread only.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

namespace reader_hud {

struct SelectionHudHits {
    Rect box;                 // the whole panel
    Rect copy;                // the copy button
    std::vector<Rect> colors; // one square around each colour dot, in colour order
    Rect note;                // the note button
};

struct HudChoice {
    enum class Kind { Copy, Color, Note, Inside };
    Kind kind = Kind::Inside;
    std::size_t color = 0;  // the colour index, for Color
    bool operator==(const HudChoice&) const = default;
};

class SelectionHud {
public:
    static constexpr double kHeight = 36;
    static constexpr double kGap = 8;          // between the selection and the panel
    static constexpr double kDotRadius = 7;
    static constexpr double kTextSize = 13;

    // The panel's geometry for `color_count` colours, without drawing.
    static SelectionHudHits layout(TextRenderer& text, const Rect& selection_box,
                                   std::size_t color_count, const Rect& bounds);
    // Draws the panel and returns its geometry. The control under `pointer`
    // is drawn hovered; `current_color` gets a ring.
    static SelectionHudHits draw(Scene& scene, TextRenderer& text, const Theme& theme,
                                 const Rect& selection_box, std::optional<Point> pointer,
                                 std::span<const Color> colors, std::size_t current_color,
                                 const Rect& bounds);
    // What a press at `point` hits: Copy, Color{index}, Note, Inside (the
    // panel but no control; callers swallow it) or nothing outside the panel.
    static std::optional<HudChoice> hit(const SelectionHudHits& hits, Point point);
};

}  // namespace reader_hud
}  // namespace kesa_ui
