#pragma once
// The transient message: a pill near the bottom of an area that stays for a
// while and then fades out by itself. Timing comes from the clock passed in.
// Thread: UI thread only (drawing).

#include <string_view>

#include "platform/ui/clock.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

namespace toast {

inline constexpr Millis kHold{2600};  // fully visible
inline constexpr Millis kFade{400};   // then fades to nothing

// Opacity of a message shown at `shown_at`: 1 while held, then linear to 0.
double opacity(Instant shown_at, Instant now);
// True while the message is still (partly) visible.
bool is_visible(Instant shown_at, Instant now);

// Paints `text` as a centred pill near the bottom of `area`, at `alpha`
// (the caller's layer opacity) times the fade opacity.
void paint_transient(Scene& scene, TextRenderer& text_renderer, const Theme& theme,
                     const Rect& area, std::string_view text, Instant shown_at, Instant now,
                     double alpha = 1.0);

}  // namespace toast
}  // namespace kesa_ui
