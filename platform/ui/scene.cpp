/*
 * Draws shapes, paths, images and text onto a Cairo context given by the host. Each drawing call
 * starts its own path and sets the source colour again, because popping an alpha layer replaces
 * the source. Clips, transforms and alpha layers are pushed onto m_layers: Saved entries undo with
 * cairo_restore, Group entries composite their group at the recorded alpha. Each pop undoes only
 * an entry of its own kind on top of the stack, and the destructor unwinds whatever is left. The
 * device-pixel helpers map a rectangle to whole device pixels and copy a surface there one pixel
 * for one.
 */
#include "platform/ui/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/ui/prepared_image.h"

namespace kesa_ui {
namespace {

// Starts a new path so nothing left over from an earlier call is filled or stroked.
void append_path(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        switch (e.verb) {
        case Path::Verb::MoveTo: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Path::Verb::LineTo: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case Path::Verb::CurveTo:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Path::Verb::Close: cairo_close_path(cr); break;
        }
    }
}

cairo_line_join_t cairo_join(LineJoin join) {
    switch (join) {
    case LineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case LineJoin::Miter: break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t cairo_cap(LineCap cap) {
    switch (cap) {
    case LineCap::Round: return CAIRO_LINE_CAP_ROUND;
    case LineCap::Square: return CAIRO_LINE_CAP_SQUARE;
    case LineCap::Butt: break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_filter_t cairo_filter(ImageFilter filter) {
    switch (filter) {
    case ImageFilter::Nearest: return CAIRO_FILTER_NEAREST;
    case ImageFilter::Best: return CAIRO_FILTER_BEST;
    case ImageFilter::Good: break;
    }
    return CAIRO_FILTER_GOOD;
}

}  // namespace

Scene::Scene(cairo_t* cr) : m_cr(cr) {}

Scene::~Scene() {
    // Leave the host's context as it was given, even after a drawing bug.
    while (!m_layers.empty()) pop_layer(m_layers.back().kind);
}

void Scene::pop_layer(LayerKind expected) {
    // A pop of the wrong kind is ignored, so pop_clip with an alpha layer on top changes nothing.
    if (m_layers.empty() || m_layers.back().kind != expected) return;
    const Layer layer = m_layers.back();
    m_layers.pop_back();
    if (layer.kind == LayerKind::Saved) {
        cairo_restore(m_cr);
        return;
    }
    // The group's drawing becomes the source and is composited once at the layer's alpha.
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, layer.alpha);
}

void Scene::set_color(Color c) { cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a); }

void Scene::rounded_rect_path(const Rect& rect, double radius) {
    // The radius is limited to half the shorter side: a 100×20 rectangle with radius 15 uses 10,
    // so its ends become half circles. A negative radius gives a plain rectangle.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    cairo_new_path(m_cr);
    if (r <= 0) {
        cairo_rectangle(m_cr, rect.x0, rect.y0, rect.width(), rect.height());
        return;
    }
    constexpr double kQuarter = std::numbers::pi / 2;
    // Starts the outline at the first arc instead of joining it by a line from the current point.
    cairo_new_sub_path(m_cr);
    // The corners go clockwise in y-down space, from top right to top left.
    cairo_arc(m_cr, rect.x1 - r, rect.y0 + r, r, -kQuarter, 0);
    cairo_arc(m_cr, rect.x1 - r, rect.y1 - r, r, 0, kQuarter);
    cairo_arc(m_cr, rect.x0 + r, rect.y1 - r, r, kQuarter, 2 * kQuarter);
    cairo_arc(m_cr, rect.x0 + r, rect.y0 + r, r, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(m_cr);
}

void Scene::fill_rect(const Rect& rect, Color color) {
    if (rect.is_empty()) return;
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, rect.x0, rect.y0, rect.width(), rect.height());
    set_color(color);
    cairo_fill(m_cr);
}

void Scene::stroke_rect(const Rect& rect, Color color, double width) {
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, rect.x0, rect.y0, rect.width(), rect.height());
    set_color(color);
    cairo_set_line_width(m_cr, width);
    // Strokes a solid line even after stroke_path has left a dash on the context.
    cairo_set_dash(m_cr, nullptr, 0, 0);
    cairo_stroke(m_cr);
}

void Scene::fill_rounded_rect(const Rect& rect, double radius, Color color) {
    if (rect.is_empty()) return;
    rounded_rect_path(rect, radius);
    set_color(color);
    cairo_fill(m_cr);
}

void Scene::stroke_rounded_rect(const Rect& rect, double radius, Color color, double width) {
    rounded_rect_path(rect, radius);
    set_color(color);
    cairo_set_line_width(m_cr, width);
    cairo_set_dash(m_cr, nullptr, 0, 0);
    cairo_stroke(m_cr);
}

void Scene::fill_circle(Point centre, double radius, Color color) {
    cairo_new_path(m_cr);
    // A negative radius is drawn as zero.
    cairo_arc(m_cr, centre.x, centre.y, std::max(radius, 0.0), 0, 2 * std::numbers::pi);
    set_color(color);
    cairo_fill(m_cr);
}

void Scene::stroke_circle(Point centre, double radius, Color color, double width) {
    cairo_new_path(m_cr);
    cairo_arc(m_cr, centre.x, centre.y, std::max(radius, 0.0), 0, 2 * std::numbers::pi);
    set_color(color);
    cairo_set_line_width(m_cr, width);
    cairo_set_dash(m_cr, nullptr, 0, 0);
    cairo_stroke(m_cr);
}

void Scene::fill_path(const Path& path, Color color) {
    append_path(m_cr, path);
    set_color(color);
    cairo_fill(m_cr);
}

void Scene::stroke_path(const Path& path, const StrokeStyle& style, Color color) {
    append_path(m_cr, path);
    set_color(color);
    cairo_set_line_width(m_cr, style.width);
    cairo_set_line_join(m_cr, cairo_join(style.join));
    cairo_set_line_cap(m_cr, cairo_cap(style.cap));
    // An empty dash vector passes a count of 0, which Cairo treats as a solid line.
    cairo_set_dash(m_cr, style.dash.data(), static_cast<int>(style.dash.size()), style.dash_offset);
    cairo_stroke(m_cr);
}

void Scene::push_clip(const Rect& rect) {
    // The save comes first, so pop_clip's restore also removes the clip.
    cairo_save(m_cr);
    m_layers.push_back({LayerKind::Saved, 1.0});
    cairo_new_path(m_cr);
    // An inverted rectangle is clipped as zero size, so nothing is drawn until the clip is popped.
    cairo_rectangle(m_cr, rect.x0, rect.y0, std::max(rect.width(), 0.0),
                    std::max(rect.height(), 0.0));
    cairo_clip(m_cr);
}

void Scene::push_clip_rounded(const Rect& rect, double radius) {
    cairo_save(m_cr);
    m_layers.push_back({LayerKind::Saved, 1.0});
    rounded_rect_path(rect, radius);
    cairo_clip(m_cr);
}

void Scene::pop_clip() { pop_layer(LayerKind::Saved); }

void Scene::push_alpha(double alpha) {
    // Everything drawn until pop_alpha goes into a temporary group.
    cairo_push_group(m_cr);
    m_layers.push_back({LayerKind::Group, std::clamp(alpha, 0.0, 1.0)});
}

void Scene::pop_alpha() { pop_layer(LayerKind::Group); }

void Scene::push_transform(const Transform& t) {
    cairo_save(m_cr);
    m_layers.push_back({LayerKind::Saved, 1.0});
    cairo_matrix_t m;
    // The arguments are in the order Cairo's matrix expects, and the transform is combined with
    // the current one rather than replacing it.
    cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
    cairo_transform(m_cr, &m);
}

void Scene::pop_transform() { pop_layer(LayerKind::Saved); }

void Scene::draw_image(const RgbaImage& image, const Rect& dest, ImageFilter filter) {
    if (!image.is_valid() || dest.is_empty()) return;
    // Converts the whole image on every call; draw_prepared with a kept PreparedImage avoids that
    // when an image is drawn repeatedly.
    draw_prepared(PreparedImage(image), dest, filter);
}

void Scene::draw_prepared(const PreparedImage& image, const Rect& dest, ImageFilter filter) {
    if (image.is_empty() || dest.is_empty()) return;
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, dest.x0, dest.y0, dest.width(), dest.height());
    // The clip keeps the padded edges of the source from painting outside `dest`.
    cairo_clip(m_cr);
    cairo_translate(m_cr, dest.x0, dest.y0);
    // Maps image pixels onto `dest`: a 64-pixel-wide image into a 128-wide rectangle scales by 2.
    cairo_scale(m_cr, dest.width() / image.width(), dest.height() / image.height());
    cairo_set_source_surface(m_cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), cairo_filter(filter));
    // Padding repeats the edge pixels, so filtering at the borders does not fade to transparent.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

Scene::DeviceRect Scene::device_rect(const Rect& rect) const {
    double x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
    cairo_user_to_device(m_cr, &x0, &y0);
    cairo_user_to_device(m_cr, &x1, &y1);
    // The min and abs keep the rectangle right way up when the transform flips an axis; the edges
    // are rounded to whole device pixels.
    return {std::round(std::min(x0, x1)), std::round(std::min(y0, y1)),
            static_cast<int>(std::lround(std::abs(x1 - x0))), static_cast<int>(std::lround(std::abs(y1 - y0)))};
}

void Scene::copy_device_pixels(cairo_surface_t* pixels, const DeviceRect& at) {
    if (!pixels) return;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(m_cr), &sx, &sy);
    // Giving the copied surface the target's device scale makes one of its pixels cover one device
    // pixel.
    cairo_surface_set_device_scale(pixels, sx, sy);
    cairo_save(m_cr);
    // The identity matrix sets the current transform aside, while the current clip still applies.
    // With a device scale of 2, a left edge of 200 device pixels becomes 100 here.
    cairo_identity_matrix(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, at.left / sx, at.top / sy, at.width / sx, at.height / sy);
    cairo_set_source_surface(m_cr, pixels, at.left / sx, at.top / sy);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Scene::show_layout(PangoLayout* layout, Point origin, Color color) {
    cairo_move_to(m_cr, origin.x, origin.y);
    set_color(color);
    // The layout is drawn with its top-left corner at the current point set above; the path is
    // cleared afterwards so the next call starts clean.
    pango_cairo_show_layout(m_cr, layout);
    cairo_new_path(m_cr);
}

}  // namespace kesa_ui
