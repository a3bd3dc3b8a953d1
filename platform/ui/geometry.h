#pragma once
// Plane geometry in logical pixels (device pixels divided by the window's
// scale factor), origin at the top-left, y downward.
// Thread: any; plain values.

#include <algorithm>

namespace kesa_ui {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle by its edges; x1 >= x0 and y1 >= y0 for a non-empty one.
struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    static Rect from_origin_size(Point origin, Size size) {
        return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
    }
    // A rectangle of `size` centred on `centre`.
    static Rect centred(Point centre, Size size) {
        return {centre.x - size.width / 2, centre.y - size.height / 2,
                centre.x + size.width / 2, centre.y + size.height / 2};
    }

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    Point origin() const { return {x0, y0}; }
    Point centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    bool is_empty() const { return x1 <= x0 || y1 <= y0; }
    bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    // Shrinks every side by `d` (grows for negative d).
    Rect inset(double d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
    Rect translated(double dx, double dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    // Moved as little as needed to lie inside `bounds`; a rectangle larger
    // than the bounds keeps its top-left corner inside them.
    Rect kept_inside(const Rect& bounds) const {
        const double dx = std::max(std::min(x0, bounds.x1 - width()), bounds.x0) - x0;
        const double dy = std::max(std::min(y0, bounds.y1 - height()), bounds.y0) - y0;
        return translated(dx, dy);
    }
    Rect intersect(const Rect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace kesa_ui
