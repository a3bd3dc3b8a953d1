/*
 * Strokes the toolbar's glyphs as fixed sets of lines, polylines, rounded boxes, circles and
 * curves laid out in a 16 × 16 design space. draw_glyph builds a GlyphPen whose origin puts the
 * box's centre on the requested point, then its switch picks the shapes for the glyph. All shapes
 * of one glyph share one colour and one stroke width; paths use round joins and caps.
 */
#include "ui/glyphs.h"

#include "platform/ui/path.h"
#include "platform/ui/scene.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Path;
using kesa_ui::Point;
using kesa_ui::Rect;

// Builds paths in the glyph's own 16 × 16 space, origin at its top-left.
class GlyphPen {
public:
    // Subtracting 8 on each axis moves the origin to the box's top-left, so glyph coordinate (8,
    // 8) lands on `centre`; e.g. centre (100, 40) gives origin (92, 32).
    GlyphPen(kesa_ui::Scene& scene, Point centre, kesa_ui::Color color)
        : m_scene(scene), m_x(centre.x - 8), m_y(centre.y - 8), m_color(color) {}

    Point at(double x, double y) const { return {m_x + x, m_y + y}; }
    Rect rect(double x0, double y0, double x1, double y1) const { return {m_x + x0, m_y + y0, m_x + x1, m_y + y1}; }

    void line(double x0, double y0, double x1, double y1) const {
        stroke(Path().move_to(at(x0, y0)).line_to(at(x1, y1)));
    }
    // The first point starts the path and each later one extends it; closing joins the last point
    // back to the first, as the Open glyph's folder front does.
    void polyline(std::initializer_list<Point> points, bool closed = false) const {
        Path path;
        bool first = true;
        for (Point p : points) {
            first ? path.move_to(at(p.x, p.y)) : path.line_to(at(p.x, p.y));
            first = false;
        }
        if (closed) path.close();
        stroke(path);
    }
    void box(double x0, double y0, double x1, double y1, double radius) const {
        m_scene.stroke_rounded_rect(rect(x0, y0, x1, y1), radius, m_color, kWidth);
    }
    void circle(double cx, double cy, double r) const { m_scene.stroke_circle(at(cx, cy), r, m_color, kWidth); }
    void stroke(const Path& path) const {
        m_scene.stroke_path(path, kesa_ui::StrokeStyle(kWidth, kesa_ui::LineJoin::Round, kesa_ui::LineCap::Round),
                            m_color);
    }

private:
    // Glyph coordinates are added to the origin without scaling, so one glyph unit is one scene
    // unit and the stroke is 1.5 of them.
    static constexpr double kWidth = 1.5;
    kesa_ui::Scene& m_scene;
    double m_x, m_y;
    kesa_ui::Color m_color;
};

}  // namespace

void draw_glyph(kesa_ui::Scene& scene, Glyph glyph, Point centre, kesa_ui::Color color) {
    const GlyphPen pen(scene, centre, color);
    switch (glyph) {
    case Glyph::Thumbnails:
        // A frame with a divider near its left edge and two short rows in the narrow pane; Sidebar
        // below mirrors it on the right.
        pen.box(1.5, 2, 14.5, 14, 2);
        pen.line(6, 2, 6, 14);
        pen.line(3, 5, 4.5, 5);
        pen.line(3, 8, 4.5, 8);
        break;
    case Glyph::Sidebar:
        pen.box(1.5, 2, 14.5, 14, 2);
        pen.line(10, 2, 10, 14);
        pen.line(11.5, 5, 13, 5);
        pen.line(11.5, 8, 13, 8);
        break;
    case Glyph::Open:
        // The folder's back outline stops at (13, 6.5), just above the closed front panel drawn
        // next, which starts at y 7.
        pen.polyline({{1.5, 13}, {1.5, 3}, {6, 3}, {7.5, 4.5}, {13, 4.5}, {13, 6.5}});
        pen.polyline({{1.5, 13}, {4, 7}, {15, 7}, {12.5, 13}}, true);
        break;
    case Glyph::Save:
        // A shaft and arrowhead ending at y 10, over an open tray whose sides rise to 10.5.
        pen.line(8, 1.5, 8, 10);
        pen.polyline({{4.5, 6.5}, {8, 10}, {11.5, 6.5}});
        pen.polyline({{2, 10.5}, {2, 14}, {14, 14}, {14, 10.5}});
        break;
    case Glyph::Select:
        // One closed outline traces the pointer arrow and its tail.
        pen.polyline({{4, 1.5}, {4, 13}, {7, 10}, {9.5, 15}, {11.3, 14}, {8.8, 9.2}, {12.5, 9}}, true);
        break;
    case Glyph::Highlight:
        pen.polyline({{3, 11}, {9.5, 4.5}, {12.5, 7.5}, {6, 14}, {3, 14}}, true);
        pen.line(9.5, 4.5, 11, 3);
        pen.polyline({{11, 3}, {14, 6}, {12.5, 7.5}});
        pen.line(1, 15, 15, 15);
        break;
    case Glyph::Draw:
        // Two cubic curves meeting at (8, 9) make one wave across the box.
        pen.stroke(Path()
                       .move_to(pen.at(1.5, 12))
                       .curve_to(pen.at(4, 4), pen.at(6, 4), pen.at(8, 9))
                       .curve_to(pen.at(10, 14), pen.at(12, 13), pen.at(14.5, 4)));
        break;
    case Glyph::Note:
        pen.polyline({{2, 2}, {14, 2}, {14, 10}, {10, 14}, {2, 14}}, true);
        pen.polyline({{14, 10}, {10, 10}, {10, 14}});
        pen.line(4.5, 5.5, 11.5, 5.5);
        pen.line(4.5, 8.5, 8.5, 8.5);
        break;
    case Glyph::Sign:
        pen.stroke(Path()
                       .move_to(pen.at(1.5, 11))
                       .curve_to(pen.at(3, 5), pen.at(5, 3), pen.at(5.5, 6))
                       .curve_to(pen.at(6, 9), pen.at(4, 12), pen.at(7, 10.5))
                       .curve_to(pen.at(9, 9.5), pen.at(10, 8), pen.at(11, 10)));
        // A baseline under the signature stroke, then a pen line rising to the top right.
        pen.line(1.5, 14, 14.5, 14);
        pen.line(11.5, 9, 14.5, 2.5);
        break;
    // ZoomIn adds the vertical bar through (8, 8) to the same horizontal stroke.
    case Glyph::ZoomOut: pen.line(3, 8, 13, 8); break;
    case Glyph::ZoomIn:
        pen.line(3, 8, 13, 8);
        pen.line(8, 3, 8, 13);
        break;
    case Glyph::Find:
        // The lens of radius 4.8 centred at (6.8, 6.8) reaches about (10.2, 10.2) on its diagonal,
        // so the handle starting at (10.4, 10.4) leaves a small gap.
        pen.circle(6.8, 6.8, 4.8);
        pen.line(10.4, 10.4, 14.5, 14.5);
        break;
    }
}

}  // namespace pdf_viewer::ui
