#include "app/pdf_app.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "actions/catalog_publisher.h"
#include "actions/dispatch.h"
#include "platform/actions/action_host.h"
#include "platform/actions/action_registry.h"
#include "actions/review_record.h"
#include "app/app_action_surface.h"
#include "app/demo_review.h"
#include "actions/typed_action_receiver.h"
#include "engine/pdf_worker.h"
#include "platform/store/record_set.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::app {

PdfApp::PdfApp(const EnvLookup& env, engine::BlobAccess blobs, WorkerLink link)
    : m_blob_contains(blobs.contains),
      m_registry(std::make_unique<kesa_actions::ActionRegistry>()),
      m_host(std::make_unique<kesa_actions::ActionHost>(*m_registry)),
      m_author(author_name(env)) {
    m_sidebar = ui::make_sidebar(m_author);
    if (auto registered = actions::register_typed_action_receiver(*m_registry); !registered)
        spdlog::error("registering the review action receiver failed: {}", registered.error().message);
    if (link == WorkerLink::Connect) m_worker = engine::connect(std::move(blobs));
    m_files.home = env("HOME").value_or(std::string());
}

PdfApp::~PdfApp() = default;

void PdfApp::update(kesa_ui::State& state) {
    m_now = state.now();
    watch_room(state);
    drain_worker_results();
    sync_search(state);
    finish_pending_region_copy(state);
    if (!await_review_record(state)) return;
    update_file_flows(state);
    if (crdt::Document* doc = state.document()) {
        seed_demo_review(*doc);
        if (m_session.loaded) sync_page_plan(*doc);
        refresh_review(*doc);
    }
    publish_search_catalog(state);
    m_status.tick(m_now);
    if (m_ready_step && m_session.loaded && !m_session.pending_sync && m_review.version() > 0 &&
        !m_view.regions.window.is_empty() && m_ready_step(*this, state)) {
        m_ready_step = nullptr;
        request_redraw();
    }
}

// Once per run of the sample, and only when the room's record was never seeded.
void PdfApp::seed_demo_review(crdt::Document& doc) {
    if (!m_sample || m_demo_seed_ran || !m_session.loaded) return;
    m_demo_seed_ran = true;
    if (auto seeded = app::seed_demo_review(doc, *m_host, *m_sample); !seeded)
        spdlog::warn("seeding the sample's demo review failed: {}", seeded.error().message);
    request_redraw();
}

// The room's state the window must show: a repair it made (once, as a
// toast) and whether it is offline (a badge that stays while it is).
void PdfApp::watch_room(kesa_ui::State& state) {
    persist::RecordSet* records = state.records();
    if (!records) return;
    if (auto notice = records->take_notice()) set_status_message(std::move(*notice));
    const bool offline = records->connection() == persist::RoomConnection::Offline;
    if (offline != m_room_offline) {
        m_room_offline = offline;
        request_redraw();
    }
}

// While the shared document does not yet hold this document's review record,
// the rest of the update waits: its projections would read the wrong record.
bool PdfApp::await_review_record(kesa_ui::State& state) {
    if (!m_session.annotation_record) return true;
    std::optional<record::RecordId> current;
    if (persist::RecordSet* records = state.records()) current = records->identity();
    if (!current || *current != m_session.annotation_record->id) {
        m_session.pending_sync = true;
        request_redraw();
        return false;
    }
    m_session.pending_sync = false;
    return true;
}

void PdfApp::refresh_review(crdt::Document& doc) {
    if (!m_review.refresh(doc)) return;
    // A selection whose mark is gone (deleted here or by a collaborator) ends.
    if (m_tools.selected_annotation && !m_review.find_annotation(*m_tools.selected_annotation))
        m_tools.selected_annotation.reset();
    if (m_tools.selected_signature && !m_review.find_signature(*m_tools.selected_signature))
        m_tools.selected_signature.reset();
    request_redraw();
}

// The error screen names the cause itself when it is a limit the file
// exceeds; for other failures the kind's advice says more than the cause.
std::string_view PdfApp::load_error_detail() const {
    using Kind = engine::OpenErrorKind;
    const Kind kind = m_status.load_error_kind;
    if (kind != Kind::TooManyPages && kind != Kind::TooLarge) return {};
    return m_status.load_error_reason;
}

ui::EmptySituation PdfApp::empty_situation() const {
    if (m_session.open_ticket) return ui::EmptySituation::Opening;
    if (m_status.load_error) return ui::EmptySituation::OpenFailed;
    return ui::EmptySituation::NoDocument;
}

void PdfApp::focus_changed(bool focused) {
    m_focused = focused;
    m_bubble.set_focused(focused, m_now);
    request_redraw();
}

bool PdfApp::needs_frame() const {
    if (m_rail.needs_frame()) return true;
    if (!m_focused) return m_bubble.needs_frame(m_now);
    return m_bubble.needs_frame(m_now) || m_tooltip.needs_frame(m_now);
}

bool PdfApp::needs_redraw() const {
    return m_redraw || m_status.message.has_value() || m_selection.dragging();
}

// A composition in flight counts too: the pages it brings change the picture,
// so hosts keep collecting results and screenshots wait for it. So does a
// visible page whose picture is still being rendered, and a scene's set-up
// that has not run yet.
bool PdfApp::busy() const {
    return m_session.open_ticket.has_value() || m_session.pending_sync ||
           m_session.pending_composition.has_value() || m_visible_bitmaps_missing ||
           m_pending_region.has_value() || search_busy() || static_cast<bool>(m_ready_step) || catalog_pending() ||
           m_files.save_ticket.has_value() || m_files.import_ticket.has_value() || m_files.ready_import.has_value();
}

void PdfApp::set_status_message(std::string text) {
    m_status.set(std::move(text));
    request_redraw();
}

void PdfApp::clear_status_message() {
    m_status.clear();
    request_redraw();
}

void PdfApp::set_load_error(std::string message, engine::OpenErrorKind kind, std::string reason) {
    m_status.load_error = std::move(message);
    m_status.load_error_kind = kind;
    m_status.load_error_reason = std::move(reason);
    request_redraw();
}

void PdfApp::show_sample(SampleDocument sample) {
    engine::OpenResult open;
    open.backend = engine::Backend::Fallback;  // drawn from blocks; there is no raster document
    open.display_name = sample.file_name;
    open.display = sample.display;
    open.outline = sample.outline;
    install_document(sample.file_name, open, engine::RasterDocId{});
    m_session.sample = true;
    m_session.path.clear();
    m_session.annotation_record = actions::sample_record_descriptor(sample.file_name);
    m_sample = std::move(sample);
    m_demo_seed_ran = false;
}

void PdfApp::show_opening(const std::string& path) {
    m_session.open_ticket = OpenTicket{engine::RequestId{}, path};
    set_status_message(std::string(kOpeningStatus));
}

void PdfApp::select_tool(ui::Tool tool) {
    m_tools.tool = tool;
    if (tool != ui::Tool::Select) m_selection.text.reset();
    if (tool == ui::Tool::Sign && !m_view.sidebar_visible) ui::toggle_sidebar(m_view, tool);
    if (tool == ui::Tool::Sign) ui::switch_tab(m_sidebar, ui::SidebarTab::Signatures);
    ui::relayout(m_view, tool);
    request_redraw();
}

void PdfApp::dispatch(const document::PdfViewerAction& action, kesa_ui::State& state) {
    (void)try_dispatch(action, state);
}

base::Status PdfApp::try_dispatch(const document::PdfViewerAction& action, kesa_ui::State& state) {
    crdt::Document* doc = state.document();
    if (!doc) {
        spdlog::warn("action dispatch failed: no shared document is attached");
        return base::fail("no shared document is attached");
    }
    auto status = actions::dispatch_typed_action(*m_host, *doc, action);
    request_redraw();
    return status;
}

}  // namespace pdf_viewer::app
