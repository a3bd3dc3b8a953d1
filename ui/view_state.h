#pragma once
// The local view of the document: window regions, zoom and fit mode, scroll,
// the page slots and the current page. View state is never shared with
// collaborators; it changes only through the functions below, each of which
// marks the state for redraw.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/viewport_state.h"
#include "ui/tool.h"
#include "ui/toolbar_layout.h"

namespace pdf_viewer::ui {

inline constexpr double kPageGap = 22;     // content units between stacked pages
inline constexpr double kViewMargin = 28;  // screen pixels around the content
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 6.0;
inline constexpr double kZoomStep = 1.15;
inline constexpr double kNarrowWidth = 900;
inline constexpr double kRailMinWidth = 96;
inline constexpr double kRailMaxWidth = 280;
inline constexpr double kRailDefaultWidth = 144;
inline constexpr double kSidebarBaseWidth = 324;
inline constexpr double kSearchBarHeight = 46;
inline constexpr kesa_ui::Size kPlaceholderSlot{612, 792};  // US Letter, before a document opens

enum class ZoomModeKind { FitPage, FitWidth, Custom };

struct ZoomMode {
    ZoomModeKind kind = ZoomModeKind::FitPage;
    double zoom = 1.0;  // for Custom
};

struct WindowRegions {
    kesa_ui::Rect window, toolbar, search_bar, rail, document, sidebar;
    bool sidebar_overlays = false;  // narrow window: the sidebar lies over the document
};

struct TextSizes {
    double large = 20, body = 14, small = 12;
};

struct ViewState {
    ViewState();

    kesa_ui::ViewportState viewport;
    ZoomMode zoom_mode;
    // Each page's card has the page's own displayed size (points, after its
    // rotation); pages are stacked in one column, each centred in it.
    std::vector<kesa_ui::Size> page_sizes{kPlaceholderSlot};  // the placeholder layout has one page
    std::vector<double> page_tops{0};  // each page's top in the column, points; from set_pages
    kesa_ui::Size slot = kPlaceholderSlot;  // the widest page's width and the tallest page's height
    std::size_t page_count = 1;
    std::uint32_t current_page = 1;         // 1-based
    WindowRegions regions;
    ToolbarLayout toolbar;
    double rail_width = kRailDefaultWidth;
    bool rail_visible = true;
    bool sidebar_visible = true;
    bool search_open = false;
    std::optional<bool> narrow;  // unknown until the first layout
    bool document_loaded = false;  // both panels stay hidden until a document shows
    double ui_scale = 1.0;
    double edge_inset = 12;
    TextSizes text;
    bool redraw = true;
};

// A point on a page: the 1-based page and the position in page units
// (points from the page's top-left).
struct PagePoint {
    std::uint32_t page = 1;
    double x = 0, y = 0;
};

// Recomputes the regions for `window` (narrow mode, toolbar rows, panels,
// search bar), hands the document region and the content size to the
// viewport, re-applies the zoom mode and updates the current page.
void relayout(ViewState& view, const kesa_ui::Rect& window, Tool tool);
// Relayout within the window of the last layout.
void relayout(ViewState& view, Tool tool);

// Sets the sizes of a newly shown page order (none: one placeholder page); relayouts.
void set_pages(ViewState& view, std::vector<kesa_ui::Size> sizes, Tool tool);
// The 0-based page's displayed size in points.
kesa_ui::Size page_size(const ViewState& view, std::size_t index);
// The 0-based pages whose card meets the document region, top to bottom.
std::vector<std::size_t> visible_pages(const ViewState& view);

void apply_zoom_mode(ViewState& view);
double fit_page_zoom(const ViewState& view);
// Fit page, scrolled to the top.
void fit_page(ViewState& view);
void fit_width(ViewState& view);
// Fit page unless fit page is on, then fit width; the scroll stays.
void toggle_fit(ViewState& view);
void zoom_by(ViewState& view, double factor);
void zoom_at(ViewState& view, double factor, kesa_ui::Point screen);
// Moves the view by (dx, dy) screen pixels: a positive dy shows later content.
void pan_by(ViewState& view, double dx, double dy);
void go_to_page(ViewState& view, std::uint64_t page);
void next_page(ViewState& view);
void previous_page(ViewState& view);
// The page nearest the top of the document region, from the scroll.
void update_current_page(ViewState& view);

void toggle_sidebar(ViewState& view, Tool tool);
void toggle_rail(ViewState& view, Tool tool);
void set_rail_width(ViewState& view, double width, Tool tool);

// The 0-based page's screen rectangle (its card at the present zoom).
kesa_ui::Rect page_screen_rect(const ViewState& view, std::size_t index);
// The page under a screen point, or none off the pages and in the gaps.
std::optional<PagePoint> page_at(const ViewState& view, kesa_ui::Point screen);
// Page units of `page` (1-based) for a screen point, even off that page.
kesa_ui::Point page_units_at(const ViewState& view, std::uint32_t page, kesa_ui::Point screen);
// Screen point of a position in page units on `page` (1-based).
kesa_ui::Point screen_at(const ViewState& view, std::uint32_t page, kesa_ui::Point page_units);

}  // namespace pdf_viewer::ui
