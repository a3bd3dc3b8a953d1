// PdfApp: preparing each frame (page pictures and texts to ask the worker
// for, block layouts, the canvas's inputs) and drawing it.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/pdf_app.h"
#include "engine/pdf_worker.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/toast.h"
#include "platform/store/record_set.h"
#include "ui/room_badge.h"
#include "ui/toolbar.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// Each draw call turns the session's state into a canvas frame and then paints it. draw first runs
// prepare_frame, which advances the frame counter and, for raster documents, asks the worker for
// at most one missing page picture and one page text per frame before evicting cache entries. For
// other documents it builds block layouts instead, and then it fills m_canvas. The paint steps
// read m_canvas, m_page_layers and the bubble geometry that prepare_frame left behind. m_hits is
// emptied at the start of draw and refilled by the paint steps in paint order, so hit regions
// follow what was last drawn.
constexpr std::string_view kRenderWorkerUnavailable = "PDF render worker is unavailable";

// Page indices whose slot meets the document region vertically.
std::vector<std::size_t> visible_pages(const ui::ViewState& view) {
    std::vector<std::size_t> pages;
    const Rect& doc = view.regions.document;
    if (doc.is_empty()) return pages;
    // pitch is the screen distance from one slot's top to the next: a slot height plus the gap,
    // scaled by zoom.
    const double z = view.viewport.zoom();
    const double pitch = (view.slot.height + ui::kPageGap) * z;
    const double top0 = ui::page_screen_rect(view, 0).y0;
    // A zero or negative pitch, such as at zoom 0, would make the division below meaningless, so
    // no pages are listed.
    if (pitch <= 0) return pages;
    // Estimates the first overlapping index and backs off by one slot height so the scan starts
    // early rather than late; negative results clamp to page 0. For example, with top0 0, slot
    // height 1000 at zoom 1 and pitch 1020, doc.y0 = 3000 gives floor(2000 / 1020) = 1. Page 1
    // (1020 to 2020) is then dropped by the y1 test and page 2 (2040 to 3060) is kept.
    const double first = std::max(std::floor((doc.y0 - top0 - view.slot.height * z) / pitch), 0.0);
    for (auto i = static_cast<std::size_t>(first); i < view.page_count; ++i) {
        const Rect r = ui::page_screen_rect(view, i);
        // The first page whose top lies below the region ends the scan, so later pages are never
        // measured.
        if (r.y0 > doc.y1) break;
        // A page whose bottom touches the region's top edge exactly still counts as visible.
        if (r.y1 >= doc.y0) pages.push_back(i);
    }
    return pages;
}

// Orders the corners of two points, so a drag made in any direction gives a rect with x0 <= x1 and
// y0 <= y1.
Rect normalised(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// The width bucket of document pages at the present zoom: twice the slot's
// screen width, so pages stay sharp on a display of scale 2.
std::uint32_t PdfApp::page_bucket() const {
    const double z = m_view.viewport.zoom();
    // Example: zoom 1.5 on a 600-wide slot gives round(900 * 2) = 1800 before bucketing. Zoom 0.05
    // gives 60, which is clamped up to 96, and the max with 1 keeps a zero zoom at the floor as
    // well.
    const double target = std::clamp(std::round(std::max(z * m_view.slot.width, 1.0) * 2), 96.0, 4096.0);
    return ui::width_bucket(static_cast<std::uint64_t>(target));
}

void PdfApp::prepare_frame(kesa_ui::DrawContext& ctx) {
    kesa_ui::TextRenderer& text = ctx.text;
    // The frame counter is the use stamp that use_nearest records and that evict receives, so it
    // advances before either runs.
    ++m_frame;
    // Reset here and set by request_page_bitmaps; request_page_texts reads it, so those two must
    // run in that order.
    m_visible_bitmaps_missing = false;
    // With no document the canvas and the cached page layers are emptied, and the bubble and
    // tooltip are not updated.
    if (!m_session.loaded) {
        m_canvas = {};
        m_page_layers.clear();
        return;
    }
    const std::vector<std::size_t> visible = visible_pages(m_view);
    const bool rail_shown = !m_view.regions.rail.is_empty();
    if (rail_shown) {
        m_rail.begin_frame(m_view.regions.rail, m_session.pages.size(), thumbnail_aspect());
        if (m_rail.needs_frame()) m_rail.tick(m_now);
    }
    if (m_session.has_raster()) {
        request_page_bitmaps(visible);
        request_page_texts(visible);
        if (rail_shown) request_thumbnails();
        // Eviction gets this frame's counter after this frame's picture, text and thumbnail
        // requests have been made.
        m_session.cache.evict(m_frame);
    } else {
        // Documents without a raster are laid out here from their blocks. The rail's visible
        // thumbnails need the same layouts, so those indices are laid out too.
        ensure_block_layouts(text, visible);
        lay_out_pages_for_search(text);
        if (rail_shown) {
            std::vector<std::size_t> thumbs;
            for (const kesa_ui::RailThumb& thumb : m_rail.visible_thumbs()) thumbs.push_back(thumb.index);
            ensure_block_layouts(text, thumbs);
        }
    }
    // Built after the requests and layouts above, so a layout made in this frame already shows in
    // its canvas.
    m_canvas = build_canvas_frame(visible, ctx.theme);
    const std::string label = ui::page_bubble_text(m_view.current_page, m_view.page_count);
    m_bubble_geometry = ui::layout_page_bubble(text, m_view.regions.document, label, m_view.text.small);
    // The bubble counts as hovered while it is pinned or while the pointer is inside its hover
    // zone; with no pointer, only the pin counts.
    m_bubble.set_hover(m_bubble_pinned || (m_pointer && m_bubble_geometry.hover_zone.contains(*m_pointer)), m_now);
    update_tooltip(m_now);
}

void PdfApp::request_page_bitmaps(const std::vector<std::size_t>& visible) {
    const std::uint32_t bucket = page_bucket();
    bool requested = false;
    for (std::size_t index : visible) {
        // Pages drawn from blocks share the index space but have no pictures, so they are skipped.
        if (m_session.pages[index].source != ui::PageSource::Raster) continue;
        const ui::BitmapKey key{static_cast<std::uint32_t>(index), bucket};
        // A cached key needs nothing more, and a key that failed is not asked for again here.
        if (m_session.cache.contains(key) || m_session.cache.failed(key)) continue;
        // Set even when the page is already in flight, so text requests keep waiting until every
        // visible picture is present or failed.
        m_visible_bitmaps_missing = true;
        if (requested || m_session.cache.in_flight(key)) continue;
        // One new page request per frame, sent or not.
        requested = true;
        // Marked before submitting so later frames do not ask again while the reply is pending. It
        // is cleared on failure so a later frame retries.
        m_session.cache.mark_in_flight(key);
        // With no worker, the send counts as a failure that carries the same message.
        const auto sent = m_worker ? m_worker->submit(engine::request::RenderPage{m_session.raster_doc, key.page, bucket})
                                   : base::Status(base::fail(std::string(kRenderWorkerUnavailable)));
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
        // The text cache counts pages from 1, while the page list and the ExtractText request use
        // the 0-based index.
        const auto page = static_cast<std::uint32_t>(index + 1);
        if (m_session.pages[index].source != ui::PageSource::Raster) continue;
        if (m_session.cache.text_done(page) || m_session.cache.text_requested(page)) continue;
        // The first visible page still lacking text decides the frame: it waits while any visible
        // picture is missing, otherwise it is asked for.
        if (m_visible_bitmaps_missing) return;
        if (m_worker->submit(engine::request::ExtractText{m_session.raster_doc, static_cast<std::uint32_t>(index)}))
            m_session.cache.mark_text_requested(page);
        // Only one page is handled per frame. A failed submit leaves the page unmarked, so the
        // next frame tries it again.
        return;
    }
}

// Pages drawn from blocks get their layout, and with it their text, when they first show.
void PdfApp::ensure_block_layouts(kesa_ui::TextRenderer& text, const std::vector<std::size_t>& visible) {
    for (std::size_t index : visible) {
        const ui::ShownPage& page = m_session.pages[index];
        // A blocks_page beyond the display's pages is skipped rather than indexed.
        if (page.source != ui::PageSource::Blocks || page.blocks_page >= m_session.display.pages.size()) continue;
        // Layouts are keyed by blocks_page and built once; later frames reuse the stored one.
        auto layout = m_session.block_layouts.find(page.blocks_page);
        if (layout == m_session.block_layouts.end()) {
            const engine::DisplayPage& source = m_session.display.pages[page.blocks_page];
            layout = m_session.block_layouts
                         .emplace(page.blocks_page, ui::layout_page_content(text, source.blocks, source.size.width))
                         .first;
        }
        const auto number = static_cast<std::uint32_t>(index + 1);
        // The layout's text is stored under the 1-based page number only when none is there yet,
        // so stored text is never replaced.
        if (!m_session.cache.text_done(number))
            m_session.store_text(number, std::make_shared<const engine::TextLayer>(layout->second.text));
    }
}

ui::PageOverlays PdfApp::overlays_of(std::uint32_t page) const {
    ui::PageOverlays o;
    // A region selection is drawn from its start and current corners, normalised so that dragging
    // up or left still gives a valid rect.
    if (m_selection.region && m_selection.region->page == page)
        o.region = normalised(m_selection.region->start, m_selection.region->current);
    // Text selection rects go only to the selection's own page, and only when something is
    // selected.
    if (m_selection.text && m_selection.text->page == page && !m_selection.text->is_empty()) o.selection = selection_rects();
    add_search_overlays(o, page);
    return o;
}

void PdfApp::add_page_marks(ui::VisiblePage& page, std::uint32_t number) {
    const auto annotations = m_review.annotations_on(number);
    const auto signatures = m_review.signatures_on(number);
    page.marks.signatures.assign(signatures.begin(), signatures.end());
    // Both the layer and the floating list get the selected id, so a dragged note that is selected
    // is still drawn as selected.
    page.marks.selected_annotation = m_tools.selected_annotation;
    page.floating.selected_annotation = m_tools.selected_annotation;
    // A note being dragged floats over the page's layer at its new anchor, so
    // the layer is not redrawn on every move.
    const bool dragging_here = m_selection.marker && m_selection.marker->page == number;
    for (const document::Annotation* a : annotations) {
        // Every annotation except the dragged one goes into the layer. Leaving the dragged note
        // out changes the layer's annotation count, and so its stamp, when the drag starts, but
        // not while it moves.
        if (!dragging_here || a->id != m_selection.marker->drag.id()) {
            page.marks.annotations.push_back(a);
            continue;
        }
        // The floating list points into m_dragged_note, so that copy must stay put while this
        // frame's canvas is in use.
        m_dragged_note = *a;
        const kesa_ui::Point anchor = m_selection.marker->drag.anchor();
        m_dragged_note->geom = document::NoteGeom{anchor.x, anchor.y};
        page.floating.annotations.push_back(&*m_dragged_note);
    }
}

std::uint64_t PdfApp::content_stamp(const ui::VisiblePage& page) const {
    using kesa_ui::stamp_mix;
    // The stamp changes whenever the source kind, the picture's surface address, the block
    // layout's address or the zoom changes.
    std::uint64_t stamp = stamp_mix(0, static_cast<std::uint64_t>(page.source));
    stamp = stamp_mix(stamp, reinterpret_cast<std::uintptr_t>(page.bitmap ? page.bitmap->surface() : nullptr));
    stamp = stamp_mix(stamp, reinterpret_cast<std::uintptr_t>(page.layout));
    return stamp_mix(stamp, std::hash<double>{}(m_view.viewport.zoom()));
}

std::uint64_t PdfApp::layer_stamp(const ui::VisiblePage& page) const {
    using kesa_ui::stamp_mix;
    // Builds on the content stamp and adds the review version, the selected annotation id and the
    // annotation count. Edits, selection changes and the start or end of a note drag therefore all
    // give a new layer stamp.
    std::uint64_t stamp = stamp_mix(page.content_stamp, m_review.version());
    stamp = stamp_mix(stamp, std::hash<std::string>{}(page.marks.selected_annotation.value_or("")));
    return stamp_mix(stamp, page.marks.annotations.size());
}

ui::CanvasFrame PdfApp::build_canvas_frame(const std::vector<std::size_t>& visible, const kesa_ui::Theme& theme) {
    ui::CanvasFrame frame;
    frame.document = m_view.regions.document;
    frame.zoom = m_view.viewport.zoom();
    const std::uint32_t bucket = page_bucket();
    for (std::size_t index : visible) {
        const ui::ShownPage& shown = m_session.pages[index];
        // Review marks and overlays use 1-based page numbers; the cache and the page list use the
        // index.
        const auto number = static_cast<std::uint32_t>(index + 1);
        ui::VisiblePage page;
        page.index = index;
        page.rect = ui::page_screen_rect(m_view, index);
        page.source = shown.source;
        if (shown.source == ui::PageSource::Raster) {
            // use_nearest also stamps the entry with this frame. With no entry, page.bitmap stays
            // unset.
            if (const ui::PageBitmap* bitmap =
                    m_session.cache.use_nearest({static_cast<std::uint32_t>(index), bucket}, m_frame))
                page.bitmap = &bitmap->image;
        } else if (shown.source == ui::PageSource::Blocks) {
            auto layout = m_session.block_layouts.find(shown.blocks_page);
            // A block page whose layout is not built yet gets neither blocks nor layout.
            if (layout != m_session.block_layouts.end()) {
                page.blocks = &m_session.display.pages[shown.blocks_page].blocks;
                page.layout = &layout->second;
            }
        }
        add_page_marks(page, number);
        page.overlays = overlays_of(number);
        page.content_stamp = content_stamp(page);
        page.layer_stamp = layer_stamp(page);
        frame.pages.push_back(std::move(page));
    }
    // A mark in progress gets a preview in screen coordinates. A highlight becomes the normalised
    // box between its start and current points, and ink becomes its points mapped one by one.
    if (const auto& mark = m_selection.mark) {
        ui::MarkPreview preview;
        preview.color = theme.colors.marker(m_tools.color);
        preview.zoom = frame.zoom;
        if (mark->tool == ui::Tool::Highlight) {
            preview.kind = ui::MarkPreview::Kind::Highlight;
            const Point a = ui::screen_at(m_view, mark->page, mark->start);
            const Point b = ui::screen_at(m_view, mark->page, mark->current);
            preview.rect = normalised(a, b);
        } else {
            preview.kind = ui::MarkPreview::Kind::Ink;
            for (Point p : mark->points) preview.points.push_back(ui::screen_at(m_view, mark->page, p));
        }
        frame.preview = std::move(preview);
    }
    return frame;
}

ui::ToolbarView PdfApp::toolbar_view() const {
    // Rail and sidebar show as on only when a document is loaded. Open is disabled while the
    // picker is open, and Save needs a raster document.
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
            .text_small = m_view.text.small};
}

void PdfApp::update_tooltip(kesa_ui::Instant now) {
    std::optional<kesa_ui::TooltipRegion> region;
    // No tooltip while the pointer is absent or pressed, so none appears during a drag.
    if (m_pointer && !m_pointer_down) region = ui::toolbar_tooltip(toolbar_view(), *m_pointer);
    m_tooltip.set_region(std::move(region), now);
}

void PdfApp::draw(kesa_ui::DrawContext& ctx) {
    // prepare_frame runs first, so every step below paints this frame's state.
    prepare_frame(ctx);
    // Hit regions are rebuilt from scratch by the paint steps, in paint order.
    m_hits.clear();
    ctx.scene.fill_rect(m_view.regions.window, ctx.theme.colors.window);
    // Each later step paints over the earlier ones, ending with the toolbar, bubble, tooltip, menu
    // and toast on top.
    draw_document_area(ctx);
    draw_panels(ctx);
    draw_search(ctx);
    draw_password_prompt(ctx);
    draw_toolbar_and_bubbles(ctx);
    m_last_frame_animating = false;
}

void PdfApp::draw_document_area(kesa_ui::DrawContext& ctx) {
    const Rect& doc = m_view.regions.document;
    if (!m_session.loaded) {
        const ui::EmptyStateView view{.situation = empty_situation(),
                                      .error_kind = m_status.load_error_kind,
                                      .pointer = m_pointer,
                                      .pointer_down = m_pointer_down,
                                      .password = password_field_view(),
                                      .title_size = m_view.text.large,
                                      .body_size = m_view.text.body};
        m_empty_hits = ui::draw_empty_state(ctx, doc, view);
        // Only the empty state's open button registers a hit here.
        if (m_empty_hits.open_button) m_hits.push({ui::HitKind::EmptyOpen}, *m_empty_hits.open_button);
        return;
    }
    // draw_canvas reuses and fills m_page_layers, which is keyed by page index.
    ui::draw_canvas(ctx.scene, ctx.text, ctx.theme, m_canvas, m_view.viewport, m_page_layers);
    // Layers of pages that scrolled out of view are dropped.
    std::erase_if(m_page_layers, [&](const auto& entry) {
        return std::none_of(m_canvas.pages.begin(), m_canvas.pages.end(),
                            [&](const ui::VisiblePage& p) { return p.index == entry.first; });
    });

    // The selection toolbar floats over a finished selection.
    m_hud.reset();
    const auto& selection = m_selection.text;
    // The HUD is cleared each frame and comes back only for a non-empty selection that is no
    // longer being dragged.
    if (!selection || selection->dragging || selection->is_empty()) return;
    std::optional<Rect> box;
    // Each rect's corners are mapped from page to screen, and the box grows to cover them all;
    // with no rects, no HUD is drawn.
    for (const Rect& r : selection_rects()) {
        const Point a = ui::screen_at(m_view, selection->page, r.origin());
        const Point b = ui::screen_at(m_view, selection->page, {r.x1, r.y1});
        const Rect s{a.x, a.y, b.x, b.y};
        box = box ? Rect{std::min(box->x0, s.x0), std::min(box->y0, s.y0), std::max(box->x1, s.x1),
                         std::max(box->y1, s.y1)}
                  : s;
    }
    if (!box) return;
    // One swatch per marker colour, taken from the theme in index order.
    std::array<kesa_ui::Color, ui::kColorCount> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = ctx.theme.colors.marker(i);
    m_hud = kesa_ui::reader_hud::SelectionHud::draw(ctx.scene, ctx.text, ctx.theme, *box, m_pointer, colors,
                                                    m_tools.color, doc);
}

void PdfApp::draw_panels(kesa_ui::DrawContext& ctx) {
    using kesa_ui::chrome::shell::Side;
    const ui::WindowRegions& r = m_view.regions;
    // When the sidebar overlays the document, the document is dimmed beneath it.
    if (r.sidebar_overlays) kesa_ui::surface::fill_scrim(ctx.scene, r.document);
    if (!r.rail.is_empty()) {
        kesa_ui::chrome::shell::panel_ground(ctx.scene, ctx.theme, r.rail);
        // The rail's border runs along its right side, next to the document.
        kesa_ui::chrome::shell::panel_border(ctx.scene, ctx.theme, r.rail, Side::Right);
        ui::draw_rail(ctx.scene, ctx.text, ctx.theme, m_rail, rail_view(), m_thumbnail_layers);
    }
    draw_sidebar_panel(ctx);
}

void PdfApp::draw_toolbar_and_bubbles(kesa_ui::DrawContext& ctx) {
    ui::draw_toolbar(ctx.scene, ctx.text, ctx.theme, toolbar_view(), m_hits);
    if (m_session.loaded) {
        const std::string label = ui::page_bubble_text(m_view.current_page, m_view.page_count);
        ui::draw_page_bubble(ctx.scene, ctx.text, ctx.theme, m_bubble_geometry, label, m_view.text.small,
                             m_bubble.alpha(ctx.now), m_pointer, m_hits);
    }
    // The tooltip draws only once tick reports it due and a region is set.
    if (m_tooltip.tick(ctx.now) && m_tooltip.region())
        kesa_ui::tooltip::draw_hover_tooltip(ctx.scene, ctx.text, ctx.theme, m_tooltip.region()->rect,
                                             m_tooltip.region()->text, m_view.regions.window);
    if (m_room_offline)
        ui::draw_room_badge(ctx.scene, ctx.text, ctx.theme, m_view.regions.document, persist::kOfflineIndicator,
                            m_view.text.small);
    // The menu draws after the tooltip and badge, so it covers them.
    if (m_menu.is_open()) m_menu.draw(ctx.scene, ctx.text, ctx.theme);
    // An empty message shows no toast, and a message with no shown time counts as shown now.
    if (m_status.message && !m_status.message->empty())
        kesa_ui::toast::paint_transient(ctx.scene, ctx.text, ctx.theme, m_view.regions.document, *m_status.message,
                                        m_status.shown_at.value_or(ctx.now), ctx.now);
}

}  // namespace pdf_viewer::app
