#pragma once
// Dragging a marker (such as a note's anchor) on a page. Coordinates are page
// units. The marker keeps the offset between the pointer and its anchor at
// the press, so it does not jump under the pointer; a drag counts as moved
// once the pointer has gone more than kMoveThreshold from the press, and
// stays moved from then on.
// Thread: UI thread only.

#include <string>
#include <utility>

#include "platform/ui/geometry.h"

namespace kesa_ui {

class MarkerDrag {
public:
    static constexpr double kMoveThreshold = 2.0;

    MarkerDrag() = default;
    // Starts dragging marker `id` whose anchor is `anchor`, pressed at `pointer_page`.
    MarkerDrag(std::string id, Point pointer_page, Point anchor) {
        start(std::move(id), pointer_page, anchor);
    }

    void start(std::string id, Point pointer_page, Point anchor);
    // Moves the anchor with the pointer and returns it: pointer − grab offset.
    Point update(Point pointer_page);

    const std::string& id() const { return m_id; }
    Point anchor() const { return m_anchor; }
    bool moved() const { return m_moved; }

private:
    std::string m_id;
    Point m_press;
    Point m_grab_offset;  // pointer − anchor at the press
    Point m_anchor;
    bool m_moved = false;
};

}  // namespace kesa_ui
