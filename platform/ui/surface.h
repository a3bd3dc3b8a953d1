#pragma once
// Themed surfaces: cards with their shadow and edge, the shell's panel
// ground and borders, and the modal scrim.
// Thread: UI thread only (drawing).

#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
struct Theme;

namespace surface {

inline constexpr double kScrimAlpha = 0.45;

// A soft drop shadow under a rounded rectangle, drawn as a few widening,
// fading rounded rectangles offset downwards.
void shadow(Scene& scene, const Theme& theme, const Rect& rect, double radius, double elevation);
// A 1-pixel hairline just inside `rect`'s rounded outline.
void edge_on(Scene& scene, const Theme& theme, const Rect& rect, double radius);
// A raised card: shadow, surface fill and edge.
void card(Scene& scene, const Theme& theme, const Rect& rect, double radius);
// Darkens everything under `rect` for a modal layer.
void fill_scrim(Scene& scene, const Rect& rect);
// The look of a selected card or row: an accent-soft fill with an accent edge.
void selection_tier(Scene& scene, const Theme& theme, const Rect& rect, double radius);
// The look of a card or row under the pointer: the hover surface, no edge.
void hover_tier(Scene& scene, const Theme& theme, const Rect& rect, double radius);

}  // namespace surface

namespace chrome::shell {

// The ground of the toolbar and side panels.
void panel_ground(Scene& scene, const Theme& theme, const Rect& rect);
// A 1-pixel panel border along one side of `rect`.
enum class Side { Top, Bottom, Left, Right };
void panel_border(Scene& scene, const Theme& theme, const Rect& rect, Side side);

}  // namespace chrome::shell
}  // namespace kesa_ui
