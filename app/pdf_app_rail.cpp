// PdfApp: the page rail. Its thumbnails are asked for like pages, and what
// the rail reports (a page chosen, moved, duplicated, deleted, an import)
// becomes a view change or a page-plan review action.

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "engine/pdf_worker.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::app {
namespace {

// A frame asks for at most two new thumbnail pictures.
constexpr std::size_t kThumbnailRequestsPerFrame = 2;
// This caps the doubled thumbnail width before bucketing.
constexpr double kMaxThumbnailWidth = 600;
// A duplicate's new entry id is this prefix followed by a random UUID.
constexpr std::string_view kDuplicatePrefix = "page-";

}  // namespace

// The ratio is the slot's height over its width; a zero width gives 0, and the result is never
// below the rail's minimum aspect.
double PdfApp::thumbnail_aspect() const {
    const double aspect = m_view.slot.width > 0 ? m_view.slot.height / m_view.slot.width : 0;
    return std::max(aspect, kesa_ui::PageSidebar::kMinAspect);
}

std::uint32_t PdfApp::thumbnail_bucket() const {
    // The thumbnail width is doubled, rounded and clamped between the minimum bucket and 600
    // before bucketing. For example, a 90-wide thumbnail asks for width 180.
    const double width = std::clamp(std::round(m_rail.thumb_size().width * 2), double(ui::kMinBucket), kMaxThumbnailWidth);
    return ui::width_bucket(static_cast<std::uint64_t>(width));
}

// At most two new thumbnail pictures a frame, for the rows in view.
void PdfApp::request_thumbnails() {
    const std::uint32_t bucket = thumbnail_bucket();
    const kesa_ui::Rect band = m_rail.visible_band();
    std::size_t requested = 0;
    const auto& rects = m_rail.thumb_rects();
    for (std::size_t i = 0; i < rects.size() && i < m_session.pages.size(); ++i) {
        // Rows wholly outside the visible band are skipped.
        if (rects[i].y1 < band.y0 || rects[i].y0 > band.y1) continue;
        if (m_session.pages[i].source != ui::PageSource::Raster) continue;
        const ui::BitmapKey key{static_cast<std::uint32_t>(i), bucket};
        // Pictures already cached, already failed or still in flight are not asked for again.
        if (m_session.cache.contains(key) || m_session.cache.failed(key) || m_session.cache.in_flight(key)) continue;
        // The function returns when a third picture is needed or when there is no worker, so later
        // rows wait for the next frame.
        if (requested == kThumbnailRequestsPerFrame || !m_worker) return;
        ++requested;
        // The key is marked in flight before submitting, and the mark is undone if the submit
        // fails so a later frame can retry it.
        m_session.cache.mark_in_flight(key);
        if (!m_worker->submit(engine::request::RenderPage{m_session.raster_doc, key.page, bucket}))
            m_session.cache.clear_in_flight(key);
    }
}

ui::RailView PdfApp::rail_view() const {
    ui::RailView view;
    view.current_page = m_view.current_page;
    view.pointer = m_pointer.value_or(kesa_ui::Point{-1, -1});
    const std::uint32_t bucket = thumbnail_bucket();
    const kesa_ui::Rect band = m_rail.visible_band();
    const auto& rects = m_rail.thumb_rects();
    view.thumbnails.resize(m_session.pages.size());
    // Thumbnails are sized for every page, but only rows in view, or the one being dragged, get a
    // picture or block layout. The nearest cached bucket stands in until the exact one arrives.
    for (std::size_t i = 0; i < view.thumbnails.size() && i < rects.size(); ++i) {
        const ui::ShownPage& page = m_session.pages[i];
        ui::RailThumbnail& thumb = view.thumbnails[i];
        thumb.page_width = page.size.width;
        const bool in_view = !(rects[i].y1 < band.y0 || rects[i].y0 > band.y1) || m_rail.dragged_index() == i;
        if (!in_view) continue;
        if (page.source == ui::PageSource::Raster) {
            if (const ui::PageBitmap* bitmap = m_session.cache.nearest({static_cast<std::uint32_t>(i), bucket})) {
                thumb.bitmap = &bitmap->image;
                thumb.picture_generation = bitmap->generation;
            }
        } else if (page.source == ui::PageSource::Blocks) {
            thumb.drawn_from_blocks = true;
            if (auto layout = m_session.block_layouts.find(page.blocks_page); layout != m_session.block_layouts.end()) {
                thumb.layout = &layout->second;
                thumb.blocks = &m_session.display.pages[page.blocks_page].blocks;
            }
        }
    }
    return view;
}

bool PdfApp::hold_rail_drag(std::size_t from, std::size_t drop) {
    const auto& rects = m_rail.thumb_rects();
    if (m_view.regions.rail.is_empty() || from >= rects.size() || drop >= rects.size()) return false;
    const kesa_ui::Point grab = rects[from].centre();
    // This simulates a press and two motions. The first moves twice the drag threshold to start
    // the drag, and the second places the dragged centre half a pitch above the drop slot's
    // centre. It returns false if the rail is hidden or an index is out of range.
    m_rail.on_press(grab);
    // The thumbnail's centre half a pitch above the slot it is to take.
    m_rail.on_motion({grab.x, grab.y + kesa_ui::PageSidebar::kDragThreshold * 2});
    m_rail.on_motion({grab.x + 12, rects[drop].centre().y - m_rail.pitch() / 2});
    request_redraw();
    return m_rail.dragging();
}

void PdfApp::handle_rail_outcomes(kesa_ui::State& state) {
    const auto& plan = m_session.plan_sync.plan;
    for (const kesa_ui::RailOutcome& outcome : m_rail.take_outcomes()) {
        using Kind = kesa_ui::RailOutcome::Kind;
        // Import needs no page, so it is handled before the position check.
        if (outcome.kind == Kind::Import) {
            request_import_picker();
            continue;
        }
        // Outcomes name positions of the order the rail was laid out with.
        if (outcome.page >= plan.size()) continue;
        const document::PagePlanEntry& entry = plan[outcome.page];
        switch (outcome.kind) {
        case Kind::SelectPage: ui::go_to_page(m_view, outcome.page + 1); break;
        case Kind::MovePage: {
            // `to` may equal the plan size to mean the end. With `to` = 0 there is no `after`, so
            // the page moves to the front; with `to` = 3, it moves after `plan[2]`.
            if (outcome.to > plan.size()) break;
            std::optional<std::string> after;
            if (outcome.to > 0) after = plan[outcome.to - 1].id;
            dispatch(document::MovePagePlan{entry.id, after}, state);
            break;
        }
        case Kind::DuplicatePage:
            // The copy keeps the original's source page and import, and gets a new id.
            dispatch(document::DuplicatePagePlan{entry.id, std::string(kDuplicatePrefix) + base::uuid_v4(),
                                                 entry.source_page, entry.imported},
                     state);
            break;
        case Kind::DeletePage: dispatch(document::DeletePagePlan{entry.id}, state); break;
        case Kind::Import: break;
        }
    }
    // A redraw is asked for even when the rail reported nothing.
    request_redraw();
}

}  // namespace pdf_viewer::app
