#pragma once
// A vector path of lines and cubic Bézier curves, and how to stroke it.
// Thread: any; plain values.

#include <vector>

#include "platform/ui/geometry.h"

namespace kesa_ui {

class Path {
public:
    enum class Verb { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        Verb verb;
        Point p[3];  // MoveTo/LineTo use p[0]; CurveTo uses control 1, control 2, end
    };

    Path& move_to(Point p) { m_elements.push_back({Verb::MoveTo, {p, {}, {}}}); return *this; }
    Path& line_to(Point p) { m_elements.push_back({Verb::LineTo, {p, {}, {}}}); return *this; }
    Path& curve_to(Point c1, Point c2, Point end) {
        m_elements.push_back({Verb::CurveTo, {c1, c2, end}});
        return *this;
    }
    Path& close() { m_elements.push_back({Verb::Close, {}}); return *this; }

    const std::vector<Element>& elements() const { return m_elements; }
    bool is_empty() const { return m_elements.empty(); }

private:
    std::vector<Element> m_elements;
};

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

struct StrokeStyle {
    StrokeStyle() = default;
    explicit StrokeStyle(double width_, LineJoin join_ = LineJoin::Miter, LineCap cap_ = LineCap::Butt)
        : width(width_), join(join_), cap(cap_) {}

    double width = 1.0;
    LineJoin join = LineJoin::Miter;
    LineCap cap = LineCap::Butt;
    std::vector<double> dash;  // on/off lengths; empty draws a solid line
    double dash_offset = 0;
};

// A 2-D affine transform: x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0.
struct Transform {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Transform translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

}  // namespace kesa_ui
