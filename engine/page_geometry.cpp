#include "engine/page_geometry.h"

#include <algorithm>

namespace pdf_viewer::engine {

PageSize PageFrame::displayed_size() const {
    double width = box.right - box.left;
    double height = box.top - box.bottom;
    if (quarter_turns % 2 == 1) return {height, width};
    return {width, height};
}

int quarter_turns_from_degrees(int degrees) {
    int turns = (degrees / 90) % 4;
    return turns < 0 ? turns + 4 : turns;
}

// Where the displayed top-left corner sits in user space, and which user axis
// each page axis runs along, for each clockwise rotation:
//   0:   x = left + X,   y = top - Y
//   90:  x = left + Y,   y = bottom + X
//   180: x = right - X,  y = bottom + Y
//   270: x = right - Y,  y = top - X
Point user_from_page(const PageFrame& frame, Point p) {
    const PageBox& b = frame.box;
    switch (frame.quarter_turns) {
        case 1: return {b.left + p.y, b.bottom + p.x};
        case 2: return {b.right - p.x, b.bottom + p.y};
        case 3: return {b.right - p.y, b.top - p.x};
        default: return {b.left + p.x, b.top - p.y};
    }
}

Point page_from_user(const PageFrame& frame, Point u) {
    const PageBox& b = frame.box;
    switch (frame.quarter_turns) {
        case 1: return {u.y - b.bottom, u.x - b.left};
        case 2: return {b.right - u.x, u.y - b.bottom};
        case 3: return {b.top - u.y, b.right - u.x};
        default: return {u.x - b.left, b.top - u.y};
    }
}

Rect page_rect_from_user(const PageFrame& frame, Point corner_a, Point corner_b) {
    Point a = page_from_user(frame, corner_a);
    Point b = page_from_user(frame, corner_b);
    double left = std::min(a.x, b.x);
    double top = std::min(a.y, b.y);
    return {left, top, std::max(a.x, b.x) - left, std::max(a.y, b.y) - top};
}

}  // namespace pdf_viewer::engine
