#pragma once
// Hover tooltips: a small timer that shows a region's text once the pointer
// has rested on the same region for a short delay, and the pill it draws.
//
// States (the caller reports the hovered region every frame):
//   no region            → hidden, idle
//   region, since t      → waiting while now < t + kDelay, showing after
//   a different region   → restarts the wait at now
//   the same region      → keeps its start time
// Thread: UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/clock.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

struct TooltipRegion {
    Rect rect;
    std::string text;
    bool operator==(const TooltipRegion&) const = default;
};

class Tooltip {
public:
    static constexpr Millis kDelay{120};

    // Reports the region under the pointer (nothing when none). A region
    // that differs from the last one (rectangle or text) restarts the delay.
    void set_region(std::optional<TooltipRegion> region, Instant now);
    // Whether the tooltip shows at `now`: a region has been hovered for at
    // least kDelay without change.
    bool tick(Instant now) const;
    // True while a region waits out its delay (a frame is needed to show it).
    bool needs_frame(Instant now) const;
    const std::optional<TooltipRegion>& region() const { return m_region; }

private:
    std::optional<TooltipRegion> m_region;
    Instant m_since{};
};

namespace tooltip {

// Where draw_hover_tooltip puts the pill for `text` at `region`: centred
// below it, above it when there is no room below, kept inside `bounds`.
Rect hover_tooltip_rect(TextRenderer& text_renderer, const Theme& theme, const Rect& region,
                        std::string_view text, const Rect& bounds);
// Draws `text` in a small dark pill at hover_tooltip_rect.
void draw_hover_tooltip(Scene& scene, TextRenderer& text_renderer, const Theme& theme,
                        const Rect& region, std::string_view text, const Rect& bounds);

}  // namespace tooltip
}  // namespace kesa_ui
