/*
 * Keeps the geometry of a zoomable, scrollable view consistent and maps points between content
 * units and screen pixels. Every setter that changes the rect, content size, margin or zoom ends
 * by re-clamping the scroll through set_scroll, because max_scroll depends on all of them.
 * zoom_keeping reads the content point under the pointer before changing the zoom, then solves the
 * mapping for the scroll that puts it back. The scroll bar thumbs come from track_of, which both
 * scrollbar_thumb and drag_scrollbar use; scrollbar_hit hands the caller a grab that it passes
 * back to drag_scrollbar on each move.
 */
#include "platform/ui/viewport_state.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

// Rejects zero, negatives, infinities and NaN; NaN fails both tests.
bool is_positive(double v) { return std::isfinite(v) && v > 0; }

// Where a thumb lies along its track.
struct Track {
    // Screen coordinate along the axis where the track begins.
    double start = 0;
    // Usable length of the track, after the insets and any corner.
    double length = 0;
    // Thumb length along the axis, between kScrollbarMinThumb and length.
    double thumb_length = 0;
    // How far the thumb's leading edge can move; zero when the thumb fills the track.
    double travel() const { return length - thumb_length; }
};

// The scroll bar's track along `axis`, or nothing when that axis cannot scroll.
std::optional<Track> track_of(const ViewportState& view, ScrollAxis axis) {
    constexpr double kInset = ViewportState::kScrollbarInset;
    const Point max = view.max_scroll();
    const bool vertical = axis == ScrollAxis::Vertical;
    const double axis_max = vertical ? max.y : max.x;
    // Written as a negated comparison so that NaN also gives no track.
    if (!(axis_max > 0)) return std::nullopt;
    // Leave the corner to the other bar when both show.
    const double corner = (vertical ? max.x : max.y) > 0 ? ViewportState::kScrollbarThickness + kInset : 0;
    const double view_length = vertical ? view.rect().height() : view.rect().width();
    Track track;
    track.start = (vertical ? view.rect().y0 : view.rect().x0) + kInset;
    // For example, a 400-pixel-tall view with both bars showing gives 400 − 2·3 − (6 + 3) = 385.
    track.length = view_length - 2 * kInset - corner;
    if (!(track.length > 0)) return std::nullopt;
    // view_length + axis_max is the full scrolled extent, so this is the visible fraction of the
    // track. For example, view 400 and axis_max 600 give 385 · 400 / 1000 = 154.
    const double visible = track.length * view_length / (view_length + axis_max);
    // The minimum can make the thumb longer than its fraction, but never longer than the track. A
    // track shorter than 24 pixels gives a thumb that fills it, with zero travel.
    track.thumb_length = std::min(std::max(visible, ViewportState::kScrollbarMinThumb), track.length);
    return track;
}

}  // namespace

// If either bound is invalid, both are ignored. Swapped bounds are put in order, which keeps the
// min ≤ max precondition of std::clamp in clamp_zoom.
ViewportState& ViewportState::with_zoom_bounds(double min_zoom, double max_zoom) {
    if (is_positive(min_zoom) && is_positive(max_zoom)) {
        m_min_zoom = std::min(min_zoom, max_zoom);
        m_max_zoom = std::max(min_zoom, max_zoom);
        // The zoom is clamped before the scroll, since max_scroll depends on the zoom.
        m_zoom = clamp_zoom(m_zoom);
        clamp_scroll();
    }
    return *this;
}

ViewportState& ViewportState::with_margin(double margin) {
    // NaN and infinities become 0, as do negative margins.
    m_margin = std::isfinite(margin) ? std::max(margin, 0.0) : 0.0;
    clamp_scroll();
    return *this;
}

void ViewportState::set_rect(const Rect& view) {
    m_rect = view;
    clamp_scroll();
}

void ViewportState::set_content_size(Size content) {
    // NaN, infinities and negative sizes each become 0, so max_scroll stays finite.
    auto sane = [](double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; };
    m_content = {sane(content.width), sane(content.height)};
    clamp_scroll();
}

// Content that overflows the view by less than half a pixel (the rounding of
// a fitted zoom) does not scroll, and shows no scroll bar.
Point ViewportState::max_scroll() const {
    // For example, content 800 wide at zoom 1 with no margin in a view 799.6 wide overflows by
    // 0.4, which is within 0.5, so the x axis gets 0.
    constexpr double kSlack = 0.5;
    const double x = m_content.width * m_zoom + 2 * m_margin - m_rect.width();
    const double y = m_content.height * m_zoom + 2 * m_margin - m_rect.height();
    // Content smaller than the view gives a negative overflow, which also becomes 0. The result is
    // therefore never negative.
    return {x > kSlack ? x : 0.0, y > kSlack ? y : 0.0};
}

double ViewportState::clamp_zoom(double zoom) const { return std::clamp(zoom, m_min_zoom, m_max_zoom); }

void ViewportState::set_zoom(double zoom) {
    // Invalid input leaves the zoom and scroll untouched.
    if (!is_positive(zoom)) return;
    m_zoom = clamp_zoom(zoom);
    clamp_scroll();
}

// The view's centre serves as the fixed screen point.
void ViewportState::zoom_by(double factor) { zoom_at(factor, m_rect.centre()); }

void ViewportState::zoom_at(double factor, Point screen) {
    if (!is_positive(factor)) return;
    // The zoom is clamped here because zoom_keeping stores its argument as given.
    zoom_keeping(clamp_zoom(m_zoom * factor), screen);
}

void ViewportState::zoom_keeping(double zoom, Point screen) {
    // The content point is read with the old zoom and scroll, before either changes.
    const Point content = screen_to_content(screen);
    // m_zoom must be set before offset_x is called below, because the centring offset depends on
    // the zoom.
    m_zoom = zoom;
    // Solves the screen mapping for the scroll. For example, zooming from 1 to 2 at screen y 100,
    // with rect.y0 0, no margin and scroll 0, finds content y 100 and sets scroll.y = 200 − 100 =
    // 100. Clamping can stop the point from staying exactly under the pointer near the edges.
    set_scroll({m_rect.x0 + offset_x() + content.x * m_zoom - screen.x,
                m_rect.y0 + m_margin + content.y * m_zoom - screen.y});
}

void ViewportState::set_scroll(Point scroll) {
    const Point max = max_scroll();
    // hi is never negative, because max_scroll floors each axis at 0, so std::clamp's precondition
    // holds. A non-finite value resets that axis to 0.
    auto clamp_axis = [](double v, double hi) { return std::isfinite(v) ? std::clamp(v, 0.0, hi) : 0.0; };
    m_scroll = {clamp_axis(scroll.x, max.x), clamp_axis(scroll.y, max.y)};
}

// A pan beyond either end stops at the limit rather than being ignored.
void ViewportState::pan_by(double dx, double dy) { set_scroll({m_scroll.x + dx, m_scroll.y + dy}); }

// Re-applies the limits after something that max_scroll depends on has changed.
void ViewportState::clamp_scroll() { set_scroll(m_scroll); }

double ViewportState::offset_x() const {
    const double width = m_content.width * m_zoom;
    // When the content and its margins fill the view, it starts at the margin and scrolls.
    // Otherwise max_scroll is 0 on x and the content is centred.
    if (width + 2 * m_margin >= m_rect.width()) return m_margin;
    // For example, view 1000, content 600 at zoom 1 and margin 20 give 640 < 1000, so the offset
    // is (1000 − 600) / 2 = 200; the margin plays no part.
    return (m_rect.width() - width) / 2;
}

Point ViewportState::content_point_to_screen(Point content) const {
    // Follows the mapping in the header; y has no centring, only the margin.
    return {m_rect.x0 + offset_x() + content.x * m_zoom - m_scroll.x,
            m_rect.y0 + m_margin + content.y * m_zoom - m_scroll.y};
}

Point ViewportState::screen_to_content(Point screen) const {
    // Undoes content_point_to_screen step by step. m_zoom is positive, since every path that sets
    // it keeps it within positive bounds.
    return {(screen.x - m_rect.x0 - offset_x() + m_scroll.x) / m_zoom,
            (screen.y - m_rect.y0 - m_margin + m_scroll.y) / m_zoom};
}

double ViewportState::fit_width_zoom() const {
    const double space = m_rect.width() - 2 * m_margin;
    // Negated comparisons also send NaN here, so the present zoom is returned unchanged.
    if (!(m_content.width > 0) || !(space > 0)) return m_zoom;
    // For example, view 820 with margin 10 leaves 800; content 400 wide gives zoom 2, before
    // clamping.
    return clamp_zoom(space / m_content.width);
}

std::optional<Rect> ViewportState::scrollbar_thumb(ScrollAxis axis) const {
    const auto track = track_of(*this, axis);
    if (!track) return std::nullopt;
    const bool vertical = axis == ScrollAxis::Vertical;
    const double axis_max = vertical ? max_scroll().y : max_scroll().x;
    // axis_max is positive, since track_of returned a track. For example, travel 231 with scroll
    // 300 of 600 places the thumb 115.5 pixels past the start.
    const double along = track->start + track->travel() * (vertical ? m_scroll.y : m_scroll.x) / axis_max;
    if (vertical) {
        // Both thumbs hug the far edge, inset by kScrollbarInset.
        const double x1 = m_rect.x1 - kScrollbarInset;
        return Rect{x1 - kScrollbarThickness, along, x1, along + track->thumb_length};
    }
    const double y1 = m_rect.y1 - kScrollbarInset;
    return Rect{along, y1 - kScrollbarThickness, along + track->thumb_length, y1};
}

void ViewportState::draw_scrollbars(Scene& scene, const Theme& theme) const {
    // One colour serves both thumbs: the theme's secondary text colour, made partly transparent.
    const Color thumb = theme.colors.text_secondary.with_alpha(0.45);
    for (ScrollAxis axis : {ScrollAxis::Vertical, ScrollAxis::Horizontal})
        if (auto rect = scrollbar_thumb(axis)) scene.fill_rounded_rect(*rect, kScrollbarThickness / 2, thumb);
}

std::optional<ScrollbarGrab> ViewportState::scrollbar_hit(Point screen) const {
    // The thumbs are thin, so a press a few pixels beside one still grabs it.
    constexpr double kSlop = 3;
    // Vertical is tried first, so a press where both slop areas overlap near the corner grabs the
    // vertical bar.
    for (ScrollAxis axis : {ScrollAxis::Vertical, ScrollAxis::Horizontal}) {
        auto thumb = scrollbar_thumb(axis);
        if (!thumb || !thumb->inset(-kSlop).contains(screen)) continue;
        const bool vertical = axis == ScrollAxis::Vertical;
        // The grab records positions along the grabbed axis only.
        return ScrollbarGrab{axis, vertical ? screen.y : screen.x, vertical ? m_scroll.y : m_scroll.x};
    }
    return std::nullopt;
}

void ViewportState::drag_scrollbar(const ScrollbarGrab& grab, Point pointer) {
    const auto track = track_of(*this, grab.axis);
    // A zero travel would divide by zero below; a thumb that fills its track cannot be dragged.
    if (!track || !(track->travel() > 0)) return;
    const bool vertical = grab.axis == ScrollAxis::Vertical;
    const double axis_max = vertical ? max_scroll().y : max_scroll().x;
    const double moved = (vertical ? pointer.y : pointer.x) - grab.pointer_start;
    // Scales pointer movement by axis_max / travel and starts from the scroll at the press, so
    // moves do not accumulate. For example, travel 231, axis_max 600 and a 77-pixel move add 200.
    const double scroll = grab.scroll_start + moved * axis_max / track->travel();
    // The other axis keeps its present scroll; set_scroll clamps the dragged one.
    set_scroll(vertical ? Point{m_scroll.x, scroll} : Point{scroll, m_scroll.y});
}

}  // namespace kesa_ui
