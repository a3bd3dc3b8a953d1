/*
 * Queries the frame's region list from its end back to its start, so later-painted regions answer
 * first. The pointers returned point into the list's own storage, so a later push can invalidate
 * them.
 */
#include "ui/frame_record.h"

namespace pdf_viewer::ui {

const Hit* HitList::top_at(kesa_ui::Point point) const {
    for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it)
        if (it->rect.contains(point)) return &*it;
    return nullptr;
}

// Regions of other kinds that cover the point are passed over; the index is not compared here.
const Hit* HitList::top_of_kind_at(kesa_ui::Point point, HitKind kind) const {
    for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it)
        if (it->id.kind == kind && it->rect.contains(point)) return &*it;
    return nullptr;
}

std::optional<kesa_ui::Rect> HitList::rect_of(HitKind kind, std::uint32_t index) const {
    for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it)
        if (it->id.kind == kind && it->id.index == index) return it->rect;
    return std::nullopt;
}

}  // namespace pdf_viewer::ui
