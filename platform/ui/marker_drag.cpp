/*
 * Tracks one marker drag: start records the press point and the pointer's offset from the anchor,
 * and each update moves the anchor to keep that offset, latching moved once past the threshold.
 */
#include "platform/ui/marker_drag.h"

#include <cmath>

namespace kesa_ui {

void MarkerDrag::start(std::string id, Point pointer_page, Point anchor) {
    m_id = std::move(id);
    m_press = pointer_page;
    m_grab_offset = {pointer_page.x - anchor.x, pointer_page.y - anchor.y};
    m_anchor = anchor;
    m_moved = false;
}

Point MarkerDrag::update(Point pointer_page) {
    if (std::hypot(pointer_page.x - m_press.x, pointer_page.y - m_press.y) > kMoveThreshold) m_moved = true;
    m_anchor = {pointer_page.x - m_grab_offset.x, pointer_page.y - m_grab_offset.y};
    return m_anchor;
}

}  // namespace kesa_ui
