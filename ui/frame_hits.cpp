/*
 * Answers input's questions about the last frame by walking the paint-order list from its end, so
 * the last-pushed, topmost match wins.
 */
#include "ui/frame_hits.h"

namespace pdf_viewer::ui {

std::optional<HitId> FrameHits::hit_test(kesa_ui::Point point) const {
    for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it)
        if (it->rect.contains(point)) return it->id;
    return std::nullopt;
}

std::optional<kesa_ui::Rect> FrameHits::rect_of(HitId id) const {
    // When an id was pushed more than once, the last pushed rectangle is returned.
    for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it)
        if (it->id == id) return it->rect;
    return std::nullopt;
}

}  // namespace pdf_viewer::ui
