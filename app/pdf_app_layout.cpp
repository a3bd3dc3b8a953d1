// PdfApp: the layout step. First it settles the state to this window and
// frame (the view's regions, the page indicator and rail following a page
// change, page pictures and texts asked of the worker, cache eviction, block
// layouts, the panels' scroll and text fields); then it lays the frame out
// as a value that painting reads.

#include <algorithm>
#include <cmath>

#include "app/pdf_app.h"
#include "engine/pdf_worker.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "ui/sidebar_layout.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// Each layout pass has two steps. settle_frame changes state to match this window and frame, then
// lay_out_frame, a const step, reads that settled state into the FrameLayout kept in m_layout.
// Settling advances the frame counter, follows page changes into the bubble and rail, and asks the
// worker for at most one missing picture and one text per frame. It also stamps the shown pictures
// as used before evicting and builds block layouts. The layout step then only looks up what
// settling left, so settle_frame must run first.
constexpr std::string_view kRenderWorkerUnavailable = "PDF render worker is unavailable";

// Gives the box spanned by two points, whatever their order.
Rect normalised(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

void PdfApp::apply_theme(const kesa_ui::Theme& theme) {
    // A zero or negative scale factor counts as 1.
    const double scale = theme.scale_factor > 0 ? theme.scale_factor : 1.0;
    // ui_scale is held between 1 and 2, while the text sizes below divide by the unclamped scale:
    // at scale 2, a body size of 28 becomes 14.
    m_view.ui_scale = std::clamp(scale, 1.0, 2.0);
    m_view.edge_inset = theme.spacing;
    m_view.text = {theme.text_large / scale, theme.text_body / scale, theme.text_small / scale};
}

void PdfApp::layout(const kesa_ui::LayoutContext& ctx) {
    // Set before relayout, so the regions are computed for the current loaded state.
    m_view.document_loaded = m_session.loaded;
    ui::relayout(m_view, ctx.bounds, m_tools.tool);
    // relayout's redraw flag becomes one redraw request and is then cleared.
    if (m_view.redraw) {
        request_redraw();
        m_view.redraw = false;
    }
    // Settling changes state and finishes before lay_out_frame, which only reads it.
    std::optional<ui::SidebarLayout> sidebar = settle_frame(ctx.text);
    m_layout = lay_out_frame(ctx.text, ctx.theme, std::move(sidebar));
}

// The width bucket of a document page at the present zoom: twice its
// screen width, so pages stay sharp on a display of scale 2.
std::uint32_t PdfApp::page_bucket(std::size_t index) const {
    const double z = m_view.viewport.zoom();
    // Sized from this page's own width, so pages of different sizes can get different buckets. For
    // example, zoom 2 on a 500-wide page gives 2000 before bucketing, held between kMinBucket and
    // kMaxBucket.
    const double target = std::clamp(std::round(std::max(z * ui::page_size(m_view, index).width, 1.0) * 2),
                                     double(ui::kMinBucket), double(ui::kMaxBucket));
    return ui::width_bucket(static_cast<std::uint64_t>(target));
}

std::optional<ui::SidebarLayout> PdfApp::settle_frame(kesa_ui::TextRenderer& text) {
    ++m_frame;
    // Reset here and set by request_page_bitmaps; request_page_texts reads it, so bitmaps are
    // requested first.
    m_visible_bitmaps_missing = false;
    follow_current_page();
    // The colours' popup closes with the button it hangs from.
    if (!m_view.toolbar.color_button) m_tools.color_popup_open = false;
    if (m_session.loaded) settle_pages(text);
    else m_caches.pages.clear();
    const std::string label = ui::page_bubble_text(m_view.current_page, m_view.page_count);
    m_bubble_geometry = ui::layout_page_bubble(text, m_view.regions.document, label, m_view.text.small);
    // Hovered while pinned, or while the pointer is inside the bubble's hover zone.
    m_bubble.set_hover(m_bubble_pinned || (m_pointer && m_bubble_geometry.hover_zone.contains(*m_pointer)), m_now);
    update_tooltip(m_now);
    place_search_field(text);
    place_password_field(text);
    // The sidebar layout is handed back rather than stored, so layout can move it into the frame.
    return settle_sidebar(text);
}

// A page change since the last frame (by key, scroll, search or a script)
// shows the page indicator and brings the page's thumbnail into the rail's
// view, unless the pointer is working in the rail.
void PdfApp::follow_current_page() {
    const std::uint32_t shown = m_record.shown_page;
    // With no document current reads as 0, and a 0 on either side means there is no change to
    // follow. m_record.shown_page is not updated here.
    const std::uint32_t current = m_session.loaded ? m_view.current_page : 0;
    if (shown == 0 || current == 0 || shown == current) return;
    m_bubble.poke(m_now);
    const bool pointer_in_rail = m_pointer && m_view.regions.rail.contains(*m_pointer);
    // Skipped when the rail is hidden or the pointer is in it, so the rail does not scroll under
    // the pointer.
    if (!m_view.regions.rail.is_empty() && !pointer_in_rail) {
        // begin_frame gives the rail this frame's bounds before reveal, which takes the 0-based
        // thumbnail index; a true result asks for a redraw.
        m_rail.begin_frame(m_view.regions.rail, m_session.pages.size(), thumbnail_aspect());
        if (m_rail.reveal(current - 1)) request_redraw();
    }
}

void PdfApp::settle_pages(kesa_ui::TextRenderer& text) {
    const std::vector<std::size_t> visible = ui::visible_pages(m_view);
    const bool rail_shown = !m_view.regions.rail.is_empty();
    if (rail_shown) {
        m_rail.begin_frame(m_view.regions.rail, m_session.pages.size(), thumbnail_aspect());
        if (m_rail.needs_frame()) m_rail.tick(m_now);
    }
    if (m_session.has_raster()) {
        request_page_bitmaps(visible);
        request_page_texts(visible);
        if (rail_shown) request_thumbnails();
        // Pictures shown this frame are stamped with m_frame before evict runs, so the visible
        // pages and thumbnails survive it.
        mark_pictures_used(visible, rail_shown);
        m_session.cache.evict(m_frame);
    } else {
        ensure_block_layouts(text, visible);
        lay_out_pages_for_search(text);
        if (rail_shown) {
            std::vector<std::size_t> thumbs;
            for (const kesa_ui::RailThumb& thumb : m_rail.visible_thumbs()) thumbs.push_back(thumb.index);
            ensure_block_layouts(text, thumbs);
        }
    }
    // Layers of pages that scrolled out of view are dropped.
    std::erase_if(m_caches.pages, [&](const auto& entry) {
        // Layers are keyed by page index and kept only for this frame's visible pages.
        return std::find(visible.begin(), visible.end(), entry.first) == visible.end();
    });
}

// The pictures this frame shows count as used, so eviction keeps them.
void PdfApp::mark_pictures_used(const std::vector<std::size_t>& visible, bool rail_shown) {
    // use_nearest's result is discarded; only the use stamp it records matters here.
    for (std::size_t index : visible)
        (void)m_session.cache.use_nearest({static_cast<std::uint32_t>(index), page_bucket(index)}, m_frame);
    if (!rail_shown) return;
    const std::uint32_t thumbs = thumbnail_bucket();
    for (const kesa_ui::RailThumb& thumb : m_rail.visible_thumbs())
        (void)m_session.cache.use_nearest({static_cast<std::uint32_t>(thumb.index), thumbs}, m_frame);
    // A thumbnail being dragged stays in use even when it is outside the rail's visible range.
    if (const auto dragged = m_rail.dragged_index())
        (void)m_session.cache.use_nearest({static_cast<std::uint32_t>(*dragged), thumbs}, m_frame);
}

void PdfApp::request_page_bitmaps(const std::vector<std::size_t>& visible) {
    bool requested = false;
    for (std::size_t index : visible) {
        if (m_session.pages[index].source != ui::PageSource::Raster) continue;
        // Each page's bucket comes from its own size at the present zoom.
        const std::uint32_t bucket = page_bucket(index);
        const ui::BitmapKey key{static_cast<std::uint32_t>(index), bucket};
        if (m_session.cache.contains(key) || m_session.cache.failed(key)) continue;
        // Set even for in-flight pages, so text requests wait until every visible picture is
        // present or failed.
        m_visible_bitmaps_missing = true;
        if (requested || m_session.cache.in_flight(key)) continue;
        // One new page request per frame, sent or not.
        requested = true;
        m_session.cache.mark_in_flight(key);
        const auto sent = m_worker ? m_worker->submit(engine::request::RenderPage{m_session.raster_doc, key.page, bucket})
                                   : base::Status(base::fail(std::string(kRenderWorkerUnavailable)));
        // A failed send clears the in-flight mark, so a later frame asks again.
        if (!sent) {
            m_session.cache.clear_in_flight(key);
            set_status_message(std::string(kRenderWorkerUnavailable));
        }
    }
}

// A visible page's text is asked for once its picture is there (or cannot
// be), one page a frame, so pictures come first and the first selection or
// highlight drag already has the text to snap to.
void PdfApp::request_page_texts(const std::vector<std::size_t>& visible) {
    if (!m_worker) return;
    for (std::size_t index : visible) {
        // Text is cached by 1-based page number, while ExtractText takes the 0-based index.
        const auto page = static_cast<std::uint32_t>(index + 1);
        if (m_session.pages[index].source != ui::PageSource::Raster) continue;
        if (m_session.cache.text_done(page) || m_session.cache.text_requested(page)) continue;
        if (m_visible_bitmaps_missing) return;
        if (m_worker->submit(engine::request::ExtractText{m_session.raster_doc, static_cast<std::uint32_t>(index)}))
            m_session.cache.mark_text_requested(page);
        // One page per frame; if the submit fails, the page stays unmarked and is retried.
        return;
    }
}

// Pages drawn from blocks get their layout, and with it their text, when they first show.
void PdfApp::ensure_block_layouts(kesa_ui::TextRenderer& text, const std::vector<std::size_t>& visible) {
    for (std::size_t index : visible) {
        const ui::ShownPage& page = m_session.pages[index];
        // Skips raster pages and any blocks_page beyond the display's pages.
        if (page.source != ui::PageSource::Blocks || page.blocks_page >= m_session.display.pages.size()) continue;
        auto layout = m_session.block_layouts.find(page.blocks_page);
        if (layout == m_session.block_layouts.end()) {
            const engine::DisplayPage& source = m_session.display.pages[page.blocks_page];
            layout = m_session.block_layouts
                         .emplace(page.blocks_page, ui::layout_page_content(text, source.blocks, source.size.width))
                         .first;
        }
        const auto number = static_cast<std::uint32_t>(index + 1);
        // The layout's text is stored only when the page has none yet.
        if (!m_session.cache.text_done(number))
            m_session.store_text(number, std::make_shared<const engine::TextLayer>(layout->second.text));
    }
}

void PdfApp::update_tooltip(kesa_ui::Instant now) {
    std::optional<kesa_ui::TooltipRegion> region;
    // The tooltip also stays hidden while the colour popup is open.
    if (m_pointer && !m_pointer_down && !m_tools.color_popup_open) region = ui::toolbar_tooltip(toolbar_view(), *m_pointer);
    m_tooltip.set_region(std::move(region), now);
}

// The review sidebar's layout for this frame, after honouring a pending
// reveal, clamping its scroll and placing its editor.
std::optional<ui::SidebarLayout> PdfApp::settle_sidebar(kesa_ui::TextRenderer& text) {
    // With the sidebar closed, its hover and pad rect are cleared, so nothing from an earlier
    // frame lingers.
    if (m_view.regions.sidebar.is_empty()) {
        m_sidebar.hovered.reset();
        m_sidebar.pad.rect = {};
        return std::nullopt;
    }
    ui::SidebarLayout layout = ui::layout_sidebar(text, m_sidebar, sidebar_content());
    ui::settle_sidebar(m_sidebar, layout, m_view.text.small);
    if (m_sidebar.editor) m_sidebar.editor->field.measure(text);
    return layout;
}

ui::SidebarContent PdfApp::sidebar_content() const {
    const document::Projections& items = m_review.items();
    return {
        .rect = m_view.regions.sidebar,
        .comments = items.comments,
        .signatures = items.signatures,
        .outline = m_session.outline,
        .current_page = m_view.current_page,
        .selected_annotation = m_tools.selected_annotation ? &*m_tools.selected_annotation : nullptr,
        .selected_signature = m_tools.selected_signature ? &*m_tools.selected_signature : nullptr,
        .sign_tool = m_tools.tool == ui::Tool::Sign,
        .ui_scale = m_view.ui_scale,
        .text_small = m_view.text.small,
        .text_body = m_view.text.body,
        .pointer = m_pointer,
    };
}

FrameLayout PdfApp::lay_out_frame(kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                                  std::optional<ui::SidebarLayout> sidebar) const {
    FrameLayout l;
    l.toolbar = toolbar_view();
    // The colour popup is laid out only while it is open and its button exists.
    if (m_tools.color_popup_open && m_view.toolbar.color_button)
        l.color_popup = ui::lay_out_color_popup(*m_view.toolbar.color_button, m_view.regions.window);
    l.bubble = m_bubble_geometry;
    l.bubble_label = ui::page_bubble_text(m_view.current_page, m_view.page_count);
    l.sidebar = std::move(sidebar);
    // The search bar is laid out only while search is open and its region is non-empty.
    if (m_search.open && !m_view.regions.search_bar.is_empty())
        l.search_bar = ui::layout_search_bar(text, m_view.regions.search_bar, m_search, search_bar_sizes());
    // Without a document only the empty state is laid out; the canvas, password prompt, selection
    // box and rail stay unset.
    if (!m_session.loaded) {
        l.empty = ui::lay_out_empty_state(text, m_view.regions.document, empty_state_view());
        return l;
    }
    if (const auto password = password_field_view())
        l.password_prompt = ui::lay_out_password_prompt(text, m_view.regions.document, *password, m_view.text.large);
    lay_out_canvas(l, theme);
    l.selection_box = selection_box();
    if (!m_view.regions.rail.is_empty()) l.rail = rail_view();
    return l;
}

void PdfApp::lay_out_canvas(FrameLayout& l, const kesa_ui::Theme& theme) const {
    ui::CanvasFrame& frame = l.canvas;
    frame.document = m_view.regions.document;
    frame.zoom = m_view.viewport.zoom();
    for (std::size_t index : ui::visible_pages(m_view)) {
        const ui::ShownPage& shown = m_session.pages[index];
        const std::uint32_t bucket = page_bucket(index);
        const auto number = static_cast<std::uint32_t>(index + 1);
        ui::VisiblePage page;
        page.index = index;
        page.rect = ui::page_screen_rect(m_view, index);
        page.source = shown.source;
        if (shown.source == ui::PageSource::Raster) {
            // nearest looks the picture up without stamping use, since settle_pages has already
            // stamped it; the picture's generation feeds the content stamp.
            if (const ui::PageBitmap* bitmap = m_session.cache.nearest({static_cast<std::uint32_t>(index), bucket})) {
                page.bitmap = &bitmap->image;
                page.picture_generation = bitmap->generation;
            }
        } else if (shown.source == ui::PageSource::Blocks) {
            auto layout = m_session.block_layouts.find(shown.blocks_page);
            // A block page whose layout is not built yet gets neither blocks nor layout.
            if (layout != m_session.block_layouts.end()) {
                page.blocks = &m_session.display.pages[shown.blocks_page].blocks;
                page.layout = &layout->second;
            }
        }
        add_page_marks(page, number, l);
        page.overlays = overlays_of(number);
        page.content_stamp = content_stamp(page);
        page.layer_stamp = layer_stamp(page);
        frame.pages.push_back(std::move(page));
    }
    // The in-progress mark's preview uses the same zoom as the frame.
    frame.preview = mark_preview(frame.zoom, theme);
}

ui::PageOverlays PdfApp::overlays_of(std::uint32_t page) const {
    ui::PageOverlays o;
    if (m_selection.region && m_selection.region->page == page)
        o.region = normalised(m_selection.region->start, m_selection.region->current);
    if (m_selection.text && m_selection.text->page == page && !m_selection.text->is_empty()) o.selection = selection_rects();
    add_search_overlays(o, page);
    return o;
}

void PdfApp::add_page_marks(ui::VisiblePage& page, std::uint32_t number, FrameLayout& l) const {
    const auto annotations = m_review.annotations_on(number);
    const auto signatures = m_review.signatures_on(number);
    page.marks.signatures.assign(signatures.begin(), signatures.end());
    page.marks.selected_annotation = m_tools.selected_annotation;
    page.floating.selected_annotation = m_tools.selected_annotation;
    // A note being dragged floats over the page's layer at its new anchor, so
    // the layer is not redrawn on every move.
    const bool dragging_here = m_selection.marker && m_selection.marker->page == number;
    for (const document::Annotation* a : annotations) {
        if (!dragging_here || a->id != m_selection.marker->drag.id()) {
            page.marks.annotations.push_back(a);
            continue;
        }
        // A copy, so the review's own annotation keeps its old anchor while the preview moves.
        auto moved = std::make_shared<document::Annotation>(*a);
        const kesa_ui::Point anchor = m_selection.marker->drag.anchor();
        moved->geom = document::NoteGeom{anchor.x, anchor.y};
        // The FrameLayout owns the moved copy, so the floating pointer stays valid for as long as
        // that layout lives.
        l.dragged_note = moved;
        page.floating.annotations.push_back(l.dragged_note.get());
    }
}

// Stamps from the picture's generation (never reused while the process
// runs), not its address: a new picture at a freed one's address must not
// bring back the old layer.
std::uint64_t PdfApp::content_stamp(const ui::VisiblePage& page) const {
    using kesa_ui::stamp_mix;
    std::uint64_t stamp = stamp_mix(0, static_cast<std::uint64_t>(page.source));
    stamp = stamp_mix(stamp, page.picture_generation);
    // Block pages mix in the session's layout generation, and pages without a layout mix in 0.
    stamp = stamp_mix(stamp, page.layout ? m_session.block_layout_generation : 0);
    // The index keeps apart two pages whose other inputs are equal.
    stamp = stamp_mix(stamp, page.index);
    // Any zoom change gives a new stamp, so the content is redrawn at the new scale.
    return stamp_mix(stamp, std::hash<double>{}(m_view.viewport.zoom()));
}

std::uint64_t PdfApp::layer_stamp(const ui::VisiblePage& page) const {
    using kesa_ui::stamp_mix;
    // Review edits, a change of selected annotation and a change in the layer's annotation count
    // each give a new layer stamp.
    std::uint64_t stamp = stamp_mix(page.content_stamp, m_review.version());
    stamp = stamp_mix(stamp, std::hash<std::string>{}(page.marks.selected_annotation.value_or("")));
    return stamp_mix(stamp, page.marks.annotations.size());
}

std::optional<ui::MarkPreview> PdfApp::mark_preview(double zoom, const kesa_ui::Theme& theme) const {
    const auto& mark = m_selection.mark;
    // No mark in progress means no preview.
    if (!mark) return std::nullopt;
    ui::MarkPreview preview;
    preview.color = theme.colors.marker(m_tools.color);
    preview.zoom = zoom;
    if (mark->tool == ui::Tool::Highlight) {
        preview.kind = ui::MarkPreview::Kind::Highlight;
        const Point a = ui::screen_at(m_view, mark->page, mark->start);
        const Point b = ui::screen_at(m_view, mark->page, mark->current);
        preview.rect = normalised(a, b);
    } else {
        preview.kind = ui::MarkPreview::Kind::Ink;
        for (Point p : mark->points) preview.points.push_back(ui::screen_at(m_view, mark->page, p));
    }
    return preview;
}

// The screen box of a finished text selection, which the selection toolbar floats over.
std::optional<Rect> PdfApp::selection_box() const {
    const auto& selection = m_selection.text;
    if (!selection || selection->dragging || selection->is_empty()) return std::nullopt;
    std::optional<Rect> box;
    // Each rect's corners are mapped from page to screen, and the box grows to cover them all;
    // with no rects, the result stays empty.
    for (const Rect& r : selection_rects()) {
        const Point a = ui::screen_at(m_view, selection->page, r.origin());
        const Point b = ui::screen_at(m_view, selection->page, {r.x1, r.y1});
        const Rect s{a.x, a.y, b.x, b.y};
        box = box ? Rect{std::min(box->x0, s.x0), std::min(box->y0, s.y0), std::max(box->x1, s.x1),
                         std::max(box->y1, s.y1)}
                  : s;
    }
    return box;
}

ui::ToolbarView PdfApp::toolbar_view() const {
    // Unlike the draw-time view, this one also carries whether the colour popup is open.
    return {.layout = &m_view.toolbar,
            .tool = m_tools.tool,
            .color = m_tools.color,
            .rail_visible = m_view.rail_visible && m_session.loaded,
            .sidebar_visible = m_view.sidebar_visible && m_session.loaded,
            .search_open = m_view.search_open,
            .zoom_mode = m_view.zoom_mode.kind,
            .zoom = m_view.viewport.zoom(),
            .open_enabled = !m_files.open_picker,
            .save_enabled = m_session.has_raster(),
            .pointer = m_pointer,
            .pointer_down = m_pointer_down,
            .text_small = m_view.text.small,
            .color_popup_open = m_tools.color_popup_open};
}

ui::EmptyStateView PdfApp::empty_state_view() const {
    // Collects the load error's kind and detail together with the password field for the
    // empty-state screen.
    return {.situation = empty_situation(),
            .error_kind = m_status.load_error_kind,
            .error_detail = load_error_detail(),
            .pointer = m_pointer,
            .pointer_down = m_pointer_down,
            .password = password_field_view(),
            .title_size = m_view.text.large,
            .body_size = m_view.text.body};
}

}  // namespace pdf_viewer::app
