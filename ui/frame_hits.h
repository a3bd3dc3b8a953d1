#pragma once
// The hit targets of the last drawn frame. Drawing registers each target's
// rectangle in paint order; input tests them topmost first, so whatever was
// painted over a target also takes its clicks. Targets carry stable ids, so
// hover and press state survive from one frame to the next.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/geometry.h"

namespace pdf_viewer::ui {

enum class HitKind : std::uint8_t {
    Thumbnails,      // toolbar buttons
    Open,
    Save,
    Tool,            // index: the tool
    Swatch,          // index: the colour
    ZoomOut,
    ZoomLabel,
    ZoomIn,
    Fit,
    Find,
    Sidebar,
    EmptyOpen,       // the empty state's "Open a PDF…" button
    BubblePrevious,  // the page indicator's ends and its middle
    BubbleNext,
    Bubble,
};

struct HitId {
    HitKind kind = HitKind::Open;
    std::uint32_t index = 0;
    bool operator==(const HitId&) const = default;
};

class FrameHits {
public:
    void clear() { m_hits.clear(); }
    void push(HitId id, const kesa_ui::Rect& rect) { m_hits.push_back({id, rect}); }

    // The topmost target containing `point`.
    std::optional<HitId> hit_test(kesa_ui::Point point) const;
    // The rectangle a target was drawn at, if it was drawn.
    std::optional<kesa_ui::Rect> rect_of(HitId id) const;

private:
    struct Hit {
        HitId id;
        kesa_ui::Rect rect;
    };
    std::vector<Hit> m_hits;  // paint order
};

}  // namespace pdf_viewer::ui
