#pragma once
// A scrollable, zoomable view of a content area. Content is measured in
// content units (points at zoom 1); the view rectangle, scroll offsets and
// every screen point are logical pixels. The content sits `margin` pixels
// inside the view on every side; content narrower than the view (with its
// margins) is centred horizontally instead.
//
// Mapping, for content point (cx, cy):
//   screen.y = rect.y0 + margin + cy × zoom − scroll.y
//   screen.x = rect.x0 + offset_x + cx × zoom − scroll.x
// where offset_x = margin when content width × zoom + 2·margin ≥ view width,
// else (view width − content width × zoom) / 2. Scroll runs from 0 to
// max(0, content × zoom + 2·margin − view) on each axis.
// Thread: UI thread only.

#include <optional>

#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
struct Theme;

enum class ScrollAxis { Horizontal, Vertical };

// A press on a scroll bar's thumb, kept by the caller while the pointer drags it.
struct ScrollbarGrab {
    ScrollAxis axis = ScrollAxis::Vertical;
    double pointer_start = 0;  // the pointer's coordinate along the axis at the press
    double scroll_start = 0;   // the scroll offset along the axis at the press
};

class ViewportState {
public:
    static constexpr double kScrollbarThickness = 6;   // the thumb's width across its axis
    static constexpr double kScrollbarInset = 3;       // from the view's edge to the thumb
    static constexpr double kScrollbarMinThumb = 24;   // shortest thumb along its axis

    // Zoom 1 within bounds 0.1–10, no margin, an empty view and content.
    ViewportState() = default;

    // Builder-style configuration. Bounds are sanitised (positive, min ≤ max)
    // and the present zoom is clamped into them. The margin is at least 0.
    ViewportState& with_zoom_bounds(double min_zoom, double max_zoom);
    ViewportState& with_margin(double margin);

    // The view's screen rectangle; the scroll is clamped to the new extent.
    void set_rect(const Rect& view);
    // The content's size in content units (negative sizes count as 0); the
    // scroll is clamped to the new extent.
    void set_content_size(Size content);

    const Rect& rect() const { return m_rect; }
    Size content_size() const { return m_content; }
    double margin() const { return m_margin; }
    double zoom() const { return m_zoom; }
    double min_zoom() const { return m_min_zoom; }
    double max_zoom() const { return m_max_zoom; }
    Point scroll() const { return m_scroll; }
    Point max_scroll() const;

    // Sets the zoom clamped to the bounds, then clamps the scroll. A zoom
    // that is not a finite positive number is ignored.
    void set_zoom(double zoom);
    // Multiplies the zoom by `factor` (clamped to the bounds), keeping the
    // content point under the view's centre where it is on screen (as far as
    // the scroll limits allow). A factor that is not finite and positive is ignored.
    void zoom_by(double factor);
    // As zoom_by, keeping the content point under `screen` fixed instead.
    void zoom_at(double factor, Point screen);

    // Sets the scroll offset, clamped to 0 … max_scroll() on each axis.
    void set_scroll(Point scroll);
    // scroll += (dx, dy), clamped: a positive dy moves the view down the content.
    void pan_by(double dx, double dy);
    void clamp_scroll();

    // Exact inverses of each other.
    Point content_point_to_screen(Point content) const;
    Point screen_to_content(Point screen) const;

    // The zoom at which the content's width fills the view inside its
    // margins, clamped to the bounds; the present zoom when the content width
    // or the space for it is not positive.
    double fit_width_zoom() const;

    // The thumb of the scroll bar along `axis`, or nothing when that axis
    // cannot scroll. Thumbs sit inside the view's right and bottom edges; the
    // thumb's length is the visible fraction of the track (at least
    // kScrollbarMinThumb).
    std::optional<Rect> scrollbar_thumb(ScrollAxis axis) const;
    // Draws the thumbs of every axis that can scroll, over the content.
    void draw_scrollbars(Scene& scene, const Theme& theme) const;
    // A press on a thumb starts a grab; anywhere else gives nothing.
    std::optional<ScrollbarGrab> scrollbar_hit(Point screen) const;
    // Scrolls so that the grabbed thumb follows the pointer.
    void drag_scrollbar(const ScrollbarGrab& grab, Point pointer);

private:
    double offset_x() const;
    double clamp_zoom(double zoom) const;
    void zoom_keeping(double zoom, Point screen);

    Rect m_rect;
    Size m_content;
    double m_margin = 0;
    double m_zoom = 1.0;
    double m_min_zoom = 0.1;
    double m_max_zoom = 10.0;
    Point m_scroll;
};

}  // namespace kesa_ui
