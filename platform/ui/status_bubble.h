#pragma once
// A floating status bubble (such as a page indicator) that shows when poked,
// stays for a while, then fades; hovering keeps it, and losing the window's
// focus hides it soon after.
//
// Opacity at `now`, first rule that applies:
//   hovered                                  → 1
//   unfocused for at least kUnfocusedHide    → 0
//   within kHold of the last poke            → 1
//   within the following kFade               → falls linearly from 1 to 0
//   otherwise (or never poked)               → 0
// Leaving the hover counts as a poke, so the bubble holds again before fading.
// Thread: UI thread only.

#include <optional>
#include <string_view>

#include "platform/ui/clock.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

class StatusBubble {
public:
    static constexpr Millis kHold{1200};
    static constexpr Millis kFade{300};
    static constexpr Millis kUnfocusedHide{900};

    // Makes the bubble fully visible and restarts its hold.
    void poke(Instant now);
    // Reports whether the pointer is over the bubble's hover area; only a
    // change of state acts (leaving restarts the hold).
    void set_hover(bool hovered, Instant now);
    // Reports the window's focus; losing it starts the hide timer, gaining it
    // cancels the timer. Only a change of state acts.
    void set_focused(bool focused, Instant now);

    // Opacity in 0..1 (rules above).
    double alpha(Instant now) const;
    // True while the opacity will change without further input: during the
    // hold and the fade, and while the hide timer runs on a visible bubble.
    bool needs_frame(Instant now) const;
    bool hovered() const { return m_hovered; }

private:
    std::optional<Instant> m_poked_at;
    std::optional<Instant> m_unfocused_at;
    bool m_hovered = false;
    bool m_focused = true;
};

enum class ChevronDirection { Left, Right, Up, Down };

namespace status_bubble {

inline constexpr double kPadX = 14;  // between the pill's ends and its text

// The pill that fits `text` at `text_size`: text width + 2 × kPadX wide, the
// text's height plus padding high, but at least `min_height`.
Size pill_size(TextRenderer& text_renderer, std::string_view text, double text_size,
               double min_height);
// A fully rounded raised pill filling `rect` with `text` centred in it.
void draw_pill(Scene& scene, TextRenderer& text_renderer, const Theme& theme, const Rect& rect,
               std::string_view text, double text_size);
// A chevron stroked inside the 16 × 16 box `box16`, pointing `direction`.
void draw_chevron(Scene& scene, const Rect& box16, ChevronDirection direction, Color color);

}  // namespace status_bubble
}  // namespace kesa_ui
