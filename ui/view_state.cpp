/*
 * Keeps the document view's regions, zoom, scroll and current page in step. set_pages stacks the
 * page sizes into one content column (page_tops, slot) and then calls relayout. relayout splits
 * the window into toolbar, search bar, rail, sidebar and document regions, gives the viewport its
 * rect and content size, re-applies the zoom mode and recomputes the current page. Indices are
 * 0-based, while current_page and go_to_page are 1-based. content_size, page_top and page_size
 * expect non-empty page vectors, and set_pages ensures this with a placeholder. Most mutators set
 * redraw.
 */
#include "ui/view_state.h"

#include <algorithm>
#include <cmath>

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// The height ends at the bottom of the last page, with no trailing gap; the width is the slot, the
// widest page.
kesa_ui::Size content_size(const ViewState& v) {
    const double last = v.page_tops.back() + v.page_sizes.back().height;
    return {v.slot.width, last};
}

// The column x where a page of `width` starts, centred in the widest page's width.
double column_left(const ViewState& v, double width) { return (v.slot.width - width) / 2; }

// An index past the end clamps to the last page.
double page_top(const ViewState& v, std::size_t index) {
    return v.page_tops[std::min(index, v.page_tops.size() - 1)];
}

// The last page whose top is at or above content y (0 above the first).
std::size_t page_from_top(const ViewState& v, double y) {
    // With tops {0, 812, 1624}, y = 900 gives upper_bound at 1624, so index 1; y = -5 gives begin,
    // so 0.
    const auto it = std::upper_bound(v.page_tops.begin(), v.page_tops.end(), y);
    return it == v.page_tops.begin() ? 0 : std::size_t(it - v.page_tops.begin()) - 1;
}

double sidebar_width(const ViewState& v) {
    // Grows a quarter as fast as the UI scale: at scale 1.5 the width is 1.125 times the base.
    return kSidebarBaseWidth * (1 + 0.25 * (v.ui_scale - 1));
}

void layout_regions(ViewState& v, const Rect& window, Tool tool) {
    WindowRegions& r = v.regions;
    r.window = window;
    // The toolbar is laid out first because its band height, one row or two, sets where every
    // region below begins.
    v.toolbar = layout_toolbar({.x0 = window.x0, .x1 = window.x1, .y0 = window.y0,
                                .inset = v.edge_inset, .ui_scale = v.ui_scale, .tool = tool});
    r.toolbar = {window.x0, window.y0, window.x1, std::min(v.toolbar.band.y1, window.y1)};
    double top = r.toolbar.y1;
    r.search_bar = {};
    if (v.search_open) {
        r.search_bar = {window.x0, top, window.x1, std::min(top + kSearchBarHeight * v.ui_scale, window.y1)};
        top = r.search_bar.y1;
    }
    // The rail and sidebar take room only while a document is loaded, whatever their visibility
    // flags say.
    const bool rail = v.rail_visible && v.document_loaded;
    const bool sidebar = v.sidebar_visible && v.document_loaded;
    const double rail_w = rail ? std::clamp(v.rail_width, kRailMinWidth, kRailMaxWidth) : 0;
    double side_w = sidebar ? sidebar_width(v) : 0;
    // narrow is empty only before the first relayout, and that counts as not narrow.
    r.sidebar_overlays = sidebar && v.narrow.value_or(false);
    // An overlaid sidebar leaves 56 units of the window uncovered but is never narrower than 200
    // for that reason: a 300-wide window caps it at 244, and a 220-wide window at 200.
    if (r.sidebar_overlays) side_w = std::min(side_w, std::max(window.width() - 56, 200.0));
    r.rail = rail ? Rect{window.x0, top, window.x0 + rail_w, window.y1} : Rect{};
    r.sidebar = sidebar ? Rect{window.x1 - side_w, top, window.x1, window.y1} : Rect{};
    // When the sidebar overlays, the document keeps the full window width from x0, and the rail
    // and sidebar sit over its edges.
    r.document = r.sidebar_overlays ? Rect{window.x0, top, window.x1, window.y1}
                                    : Rect{window.x0 + rail_w, top, window.x1 - side_w, window.y1};
}

}  // namespace

ViewState::ViewState() { viewport.with_zoom_bounds(kMinZoom, kMaxZoom).with_margin(kViewMargin); }

void relayout(ViewState& v, const Rect& window, Tool tool) {
    // On the first call narrow is empty, so the comparison is true and the panels' visibility is
    // set from the window width.
    const bool narrow = window.width() < kNarrowWidth;
    if (v.narrow != narrow) {
        // Entering narrow mode closes both panels; leaving it opens them.
        v.rail_visible = !narrow;
        v.sidebar_visible = !narrow;
        v.narrow = narrow;
    }
    // The order matters: the fit zooms read the viewport rect, and update_current_page reads the
    // scroll position after zooming.
    layout_regions(v, window, tool);
    v.viewport.set_rect(v.regions.document);
    v.viewport.set_content_size(content_size(v));
    apply_zoom_mode(v);
    update_current_page(v);
    v.redraw = true;
}

// Reuses the window rectangle from the last relayout.
void relayout(ViewState& v, Tool tool) { relayout(v, v.regions.window, tool); }

void set_pages(ViewState& v, std::vector<kesa_ui::Size> sizes, Tool tool) {
    // The placeholder keeps back() and the index clamps valid when the document has no pages.
    if (sizes.empty()) sizes.push_back(kPlaceholderSlot);
    v.page_sizes = std::move(sizes);
    v.page_count = v.page_sizes.size();
    v.page_tops.resize(v.page_count);
    v.slot = {0, 0};
    double top = 0;
    for (std::size_t i = 0; i < v.page_count; ++i) {
        v.page_tops[i] = top;
        // Each top includes every gap above it: heights 792 and 612 give tops 0 and 792 +
        // kPageGap.
        top += v.page_sizes[i].height + kPageGap;
        // The slot's width and height can come from different pages.
        v.slot = {std::max(v.slot.width, v.page_sizes[i].width), std::max(v.slot.height, v.page_sizes[i].height)};
    }
    relayout(v, tool);
}

kesa_ui::Size page_size(const ViewState& v, std::size_t index) {
    return v.page_sizes[std::min(index, v.page_sizes.size() - 1)];
}

std::vector<std::size_t> visible_pages(const ViewState& v) {
    std::vector<std::size_t> pages;
    const Rect& doc = v.regions.document;
    // An empty document region or a zero zoom yields no pages.
    if (doc.is_empty() || v.viewport.zoom() <= 0) return pages;
    const double top = v.viewport.screen_to_content(doc.origin()).y;
    // Starts at the page under the region's top edge. Because pages are stacked in order, the loop
    // stops at the first page that begins below the region's bottom.
    for (std::size_t i = page_from_top(v, top); i < v.page_count; ++i) {
        const Rect r = page_screen_rect(v, i);
        if (r.y0 > doc.y1) break;
        if (r.y1 >= doc.y0) pages.push_back(i);
    }
    return pages;
}

double fit_page_zoom(const ViewState& v) {
    const Rect& view = v.viewport.rect();
    const double margins = 2 * v.viewport.margin();
    const double w = view.width() - margins;
    const double h = view.height() - margins;
    // With no usable size, the current zoom is kept unchanged.
    if (v.slot.width <= 0 || v.slot.height <= 0 || w <= 0 || h <= 0) return v.viewport.zoom();
    // For a viewport of 760 by 560 inside the margins and a slot of 612 by 792, min(1.24, 0.707) =
    // 0.707, which is then clamped to the zoom bounds.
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
    // Fit page returns to the top, while fit width keeps the scroll and only clamps it.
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
    // Any mode other than FitPage, Custom included, goes to FitPage, and FitPage goes to FitWidth.
    v.zoom_mode = {v.zoom_mode.kind != ZoomModeKind::FitPage ? ZoomModeKind::FitPage : ZoomModeKind::FitWidth};
    apply_zoom_mode(v);
    v.viewport.clamp_scroll();
    update_current_page(v);
}

void zoom_by(ViewState& v, double factor) {
    v.viewport.zoom_by(factor);
    // Stores the viewport's zoom after its own bounds are applied, so Custom holds the zoom that
    // is really shown.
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
    // A page count of 0 is treated as 1, and the page is clamped to 1..last.
    const std::uint64_t last = std::max<std::uint64_t>(v.page_count, 1);
    const std::uint64_t p = std::clamp<std::uint64_t>(page, 1, last);
    // The page's content top is multiplied by the zoom to give the vertical scroll, and the
    // horizontal scroll is kept.
    v.viewport.set_scroll({v.viewport.scroll().x, page_top(v, p - 1) * v.viewport.zoom()});
    v.current_page = static_cast<std::uint32_t>(p);
    v.redraw = true;
}

void next_page(ViewState& v) { go_to_page(v, std::uint64_t(v.current_page) + 1); }

// Never goes below page 1: a current_page of 0 or 1 both go to 1.
void previous_page(ViewState& v) { go_to_page(v, std::max<std::uint32_t>(v.current_page, 2) - 1); }

void update_current_page(ViewState& v) {
    const std::uint32_t before = v.current_page;
    // The page whose top is nearest the top of the document region; halves go to the later page.
    const double y = v.viewport.screen_to_content(v.regions.document.origin()).y;
    std::size_t index = 0;
    // A non-finite y leaves index 0, so the current page becomes 1.
    if (std::isfinite(y)) {
        index = page_from_top(v, y);
        // With tops {0, 812}: at y = 400, 412 > 400 keeps page 1; at y = 406, 406 <= 406 moves to
        // page 2.
        if (index + 1 < v.page_count && v.page_tops[index + 1] - y <= y - v.page_tops[index]) ++index;
    }
    const auto page = static_cast<std::uint32_t>(index + 1);
    v.current_page = page;
    if (page != before) v.redraw = true;
}

void toggle_sidebar(ViewState& v, Tool tool) {
    const bool was_hidden = !v.sidebar_visible;
    v.sidebar_visible = !v.sidebar_visible;
    // In narrow mode, opening one panel closes the other; toggle_rail mirrors this.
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
    const kesa_ui::Size size = page_size(v, index);
    const Point top_left = v.viewport.content_point_to_screen({column_left(v, size.width), page_top(v, index)});
    // The top-left corner is mapped to the screen, and the page's size is scaled by the zoom.
    return {top_left.x, top_left.y, top_left.x + size.width * z, top_left.y + size.height * z};
}

std::optional<PagePoint> page_at(const ViewState& v, Point screen) {
    const Point c = v.viewport.screen_to_content(screen);
    // A point above the first page, or a non-finite mapping, lies on no page.
    if (c.y < 0 || !std::isfinite(c.y)) return std::nullopt;
    const std::size_t index = page_from_top(v, c.y);
    const kesa_ui::Size size = page_size(v, index);
    const double x = c.x - column_left(v, size.width);
    const double within = c.y - page_top(v, index);
    // A point in the gap below a page, or outside that page's centred column, returns no page.
    if (x < 0 || x > size.width || within > size.height) return std::nullopt;
    return PagePoint{static_cast<std::uint32_t>(index) + 1, x, within};
}

Point page_units_at(const ViewState& v, std::uint32_t page, Point screen) {
    const Point c = v.viewport.screen_to_content(screen);
    // Page 0 is read as page 1. The point is not checked against the page, so the result can lie
    // outside it.
    const std::size_t index = std::max<std::uint32_t>(page, 1) - 1;
    return {c.x - column_left(v, page_size(v, index).width), c.y - page_top(v, index)};
}

Point screen_at(const ViewState& v, std::uint32_t page, Point units) {
    const std::size_t index = std::max<std::uint32_t>(page, 1) - 1;
    // The inverse of page_units_at: adds back the page's column left and its top before mapping to
    // the screen.
    return v.viewport.content_point_to_screen(
        {units.x + column_left(v, page_size(v, index).width), units.y + page_top(v, index)});
}

}  // namespace pdf_viewer::ui
