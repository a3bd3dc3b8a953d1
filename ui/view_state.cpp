#include "ui/view_state.h"

#include <algorithm>
#include <cmath>

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

double pitch(const ViewState& v) { return v.slot.height + kPageGap; }

kesa_ui::Size content_size(const ViewState& v) {
    const double n = double(v.page_count);
    return {v.slot.width, n * v.slot.height + std::max(n - 1, 0.0) * kPageGap};
}

double sidebar_width(const ViewState& v) {
    return kSidebarBaseWidth * (1 + 0.25 * (v.ui_scale - 1));
}

void layout_regions(ViewState& v, const Rect& window, Tool tool) {
    WindowRegions& r = v.regions;
    r.window = window;
    v.toolbar = layout_toolbar({.x0 = window.x0, .x1 = window.x1, .y0 = window.y0,
                                .inset = v.edge_inset, .ui_scale = v.ui_scale, .tool = tool});
    r.toolbar = {window.x0, window.y0, window.x1, std::min(v.toolbar.band.y1, window.y1)};
    double top = r.toolbar.y1;
    r.search_bar = {};
    if (v.search_open) {
        r.search_bar = {window.x0, top, window.x1, std::min(top + kSearchBarHeight * v.ui_scale, window.y1)};
        top = r.search_bar.y1;
    }
    const bool rail = v.rail_visible && v.document_loaded;
    const bool sidebar = v.sidebar_visible && v.document_loaded;
    const double rail_w = rail ? std::clamp(v.rail_width, kRailMinWidth, kRailMaxWidth) : 0;
    double side_w = sidebar ? sidebar_width(v) : 0;
    r.sidebar_overlays = sidebar && v.narrow.value_or(false);
    if (r.sidebar_overlays) side_w = std::min(side_w, std::max(window.width() - 56, 200.0));
    r.rail = rail ? Rect{window.x0, top, window.x0 + rail_w, window.y1} : Rect{};
    r.sidebar = sidebar ? Rect{window.x1 - side_w, top, window.x1, window.y1} : Rect{};
    r.document = r.sidebar_overlays ? Rect{window.x0, top, window.x1, window.y1}
                                    : Rect{window.x0 + rail_w, top, window.x1 - side_w, window.y1};
}

}  // namespace

ViewState::ViewState() { viewport.with_zoom_bounds(kMinZoom, kMaxZoom).with_margin(kViewMargin); }

void relayout(ViewState& v, const Rect& window, Tool tool) {
    const bool narrow = window.width() < kNarrowWidth;
    if (v.narrow != narrow) {
        // Entering narrow mode closes both panels; leaving it opens them.
        v.rail_visible = !narrow;
        v.sidebar_visible = !narrow;
        v.narrow = narrow;
    }
    layout_regions(v, window, tool);
    v.viewport.set_rect(v.regions.document);
    v.viewport.set_content_size(content_size(v));
    apply_zoom_mode(v);
    update_current_page(v);
    v.redraw = true;
}

void relayout(ViewState& v, Tool tool) { relayout(v, v.regions.window, tool); }

void set_pages(ViewState& v, std::size_t page_count, kesa_ui::Size slot, Tool tool) {
    v.page_count = std::max<std::size_t>(page_count, 1);
    v.slot = slot;
    relayout(v, tool);
}

double fit_page_zoom(const ViewState& v) {
    const Rect& view = v.viewport.rect();
    const double margins = 2 * v.viewport.margin();
    const double w = view.width() - margins;
    const double h = view.height() - margins;
    if (v.slot.width <= 0 || v.slot.height <= 0 || w <= 0 || h <= 0) return v.viewport.zoom();
    return std::clamp(std::min(w / v.slot.width, h / v.slot.height), kMinZoom, kMaxZoom);
}

void apply_zoom_mode(ViewState& v) {
    switch (v.zoom_mode.kind) {
    case ZoomModeKind::FitPage: v.viewport.set_zoom(fit_page_zoom(v)); break;
    case ZoomModeKind::FitWidth: v.viewport.set_zoom(v.viewport.fit_width_zoom()); break;
    case ZoomModeKind::Custom: v.viewport.set_zoom(std::clamp(v.zoom_mode.zoom, kMinZoom, kMaxZoom)); break;
    }
    v.redraw = true;
}

void fit_page(ViewState& v) {
    v.zoom_mode = {ZoomModeKind::FitPage};
    apply_zoom_mode(v);
    v.viewport.set_scroll({0, 0});
    update_current_page(v);
}

void fit_width(ViewState& v) {
    v.zoom_mode = {ZoomModeKind::FitWidth};
    apply_zoom_mode(v);
    v.viewport.clamp_scroll();
    update_current_page(v);
}

void toggle_fit(ViewState& v) {
    v.zoom_mode = {v.zoom_mode.kind != ZoomModeKind::FitPage ? ZoomModeKind::FitPage : ZoomModeKind::FitWidth};
    apply_zoom_mode(v);
    v.viewport.clamp_scroll();
    update_current_page(v);
}

void zoom_by(ViewState& v, double factor) {
    v.viewport.zoom_by(factor);
    v.zoom_mode = {ZoomModeKind::Custom, v.viewport.zoom()};
    update_current_page(v);
    v.redraw = true;
}

void zoom_at(ViewState& v, double factor, Point screen) {
    v.viewport.zoom_at(factor, screen);
    v.zoom_mode = {ZoomModeKind::Custom, v.viewport.zoom()};
    update_current_page(v);
    v.redraw = true;
}

void pan_by(ViewState& v, double dx, double dy) {
    v.viewport.pan_by(dx, dy);
    update_current_page(v);
    v.redraw = true;
}

void go_to_page(ViewState& v, std::uint64_t page) {
    const std::uint64_t last = std::max<std::uint64_t>(v.page_count, 1);
    const std::uint64_t p = std::clamp<std::uint64_t>(page, 1, last);
    v.viewport.set_scroll({v.viewport.scroll().x, pitch(v) * double(p - 1) * v.viewport.zoom()});
    v.current_page = static_cast<std::uint32_t>(p);
    v.redraw = true;
}

void next_page(ViewState& v) { go_to_page(v, std::uint64_t(v.current_page) + 1); }

void previous_page(ViewState& v) { go_to_page(v, std::max<std::uint32_t>(v.current_page, 2) - 1); }

void update_current_page(ViewState& v) {
    const std::uint32_t before = v.current_page;
    const double p = pitch(v);
    std::uint32_t page = 1;
    if (p > 0) {
        const double y = v.viewport.screen_to_content(v.regions.document.origin()).y;
        const double k = std::round(y / p);  // nearest pitch, halves away from zero
        if (std::isfinite(k) && k > 0) {
            const double last = double(std::max<std::size_t>(v.page_count, 1));
            page = static_cast<std::uint32_t>(std::min(k + 1, last));
        }
    }
    v.current_page = page;
    if (page != before) v.redraw = true;
}

void toggle_sidebar(ViewState& v, Tool tool) {
    const bool was_hidden = !v.sidebar_visible;
    v.sidebar_visible = !v.sidebar_visible;
    if (was_hidden && v.narrow.value_or(false)) v.rail_visible = false;
    relayout(v, tool);
}

void toggle_rail(ViewState& v, Tool tool) {
    const bool was_hidden = !v.rail_visible;
    v.rail_visible = !v.rail_visible;
    if (was_hidden && v.narrow.value_or(false)) v.sidebar_visible = false;
    relayout(v, tool);
}

void set_rail_width(ViewState& v, double width, Tool tool) {
    v.rail_width = std::clamp(width, kRailMinWidth, kRailMaxWidth);
    relayout(v, tool);
}

Rect page_screen_rect(const ViewState& v, std::size_t index) {
    const double z = v.viewport.zoom();
    const Point top_left = v.viewport.content_point_to_screen({0, double(index) * pitch(v)});
    return {top_left.x, top_left.y, top_left.x + v.slot.width * z, top_left.y + v.slot.height * z};
}

std::optional<PagePoint> page_at(const ViewState& v, Point screen) {
    const Point c = v.viewport.screen_to_content(screen);
    if (c.x < 0 || c.x > v.slot.width || c.y < 0) return std::nullopt;
    const double p = pitch(v);
    if (p <= 0) return std::nullopt;
    const double k = std::floor(c.y / p);
    if (k >= double(v.page_count)) return std::nullopt;
    const double within = c.y - k * p;
    if (within > v.slot.height) return std::nullopt;
    return PagePoint{static_cast<std::uint32_t>(k) + 1, c.x, within};
}

Point page_units_at(const ViewState& v, std::uint32_t page, Point screen) {
    const Point c = v.viewport.screen_to_content(screen);
    return {c.x, c.y - double(page - 1) * pitch(v)};
}

Point screen_at(const ViewState& v, std::uint32_t page, Point units) {
    return v.viewport.content_point_to_screen({units.x, units.y + double(page - 1) * pitch(v)});
}

}  // namespace pdf_viewer::ui
