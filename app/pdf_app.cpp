#include "app/pdf_app.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/pdf_worker.h"
#include "platform/store/record_set.h"
#include "platform/ui/scene.h"
#include "platform/ui/state.h"
#include "platform/ui/surface.h"
#include "platform/ui/theme.h"
#include "platform/ui/toast.h"

namespace pdf_viewer::app {

using kesa_ui::Rect;

PdfApp::PdfApp(const EnvLookup& env, engine::BlobAccess blobs)
    : m_blob_contains(blobs.contains), m_author(author_name(env)) {
    m_worker = engine::connect(std::move(blobs));
}

PdfApp::~PdfApp() = default;

void PdfApp::update(kesa_ui::State& state) {
    drain_worker_results();
    if (!sync_annotation_record(state)) return;
    if (persist::RecordSet* records = state.records()) sync_page_plan(records->document());
    expire_status_message(state.now());
}

// While the shared document does not yet hold this document's annotation
// record, the rest of the update waits: its projections would read the wrong
// record.
bool PdfApp::sync_annotation_record(kesa_ui::State& state) {
    if (!m_annotation_record) return true;
    std::optional<record::RecordId> current;
    if (persist::RecordSet* records = state.records()) current = records->identity();
    if (!current || *current != m_annotation_record->id) {
        m_pending_sync = true;
        request_redraw();
        return false;
    }
    m_pending_sync = false;
    return true;
}

void PdfApp::expire_status_message(kesa_ui::Instant now) {
    if (!m_status_message) return;
    if (!m_status_shown_at) {
        m_status_shown_at = now;
        return;
    }
    if (!kesa_ui::toast::is_visible(*m_status_shown_at, now)) {
        clear_status_message();
    }
}

void PdfApp::setup(const kesa_ui::Theme& theme) {
    const double scale = theme.scale_factor > 0 ? theme.scale_factor : 1.0;
    m_ui_scale = std::clamp(scale, 1.0, 2.0);
    m_edge_inset = theme.spacing;
    m_text_large = theme.text_large / scale;
    m_text_body = theme.text_body / scale;
    m_text_small = theme.text_small / scale;
}

void PdfApp::layout(const Rect& bounds, double) {
    if (bounds != m_window_rect) request_redraw();
    m_window_rect = bounds;
    m_toolbar_rect = {bounds.x0, bounds.y0, bounds.x1, std::min(bounds.y0 + kToolbarHeight, bounds.y1)};
    m_document_rect = {bounds.x0, m_toolbar_rect.y1, bounds.x1, bounds.y1};
}

ui::EmptySituation PdfApp::empty_situation() const {
    if (m_open_ticket) return ui::EmptySituation::Opening;
    if (m_load_error) return ui::EmptySituation::OpenFailed;
    return ui::EmptySituation::NoDocument;
}

void PdfApp::draw(kesa_ui::DrawContext& ctx) {
    const auto& c = ctx.theme.colors;
    ctx.scene.fill_rect(m_window_rect, c.window);
    m_hits = {};
    if (!m_document_loaded) {
        ui::EmptyStateView view{.situation = empty_situation(),
                                .error_kind = m_load_error_kind,
                                .pointer = m_pointer,
                                .pointer_down = m_pointer_down,
                                .title_size = m_text_large,
                                .body_size = m_text_body};
        m_hits = ui::draw_empty_state(ctx, m_document_rect, view);
    }
    kesa_ui::chrome::shell::panel_ground(ctx.scene, ctx.theme, m_toolbar_rect);
    kesa_ui::chrome::shell::panel_border(ctx.scene, ctx.theme, m_toolbar_rect,
                                         kesa_ui::chrome::shell::Side::Bottom);
    if (m_status_message && !m_status_message->empty()) {
        kesa_ui::toast::paint_transient(ctx.scene, ctx.text, ctx.theme, m_document_rect,
                                        *m_status_message, m_status_shown_at.value_or(ctx.now),
                                        ctx.now);
    }
    m_last_frame_animating = false;
}

bool PdfApp::handle_event(const kesa_ui::Event& event, kesa_ui::State&) {
    using namespace kesa_ui;
    auto hovering_button = [this](std::optional<Point> p) {
        return p && m_hits.open_button && m_hits.open_button->contains(*p);
    };
    if (const auto* move = std::get_if<PointerMove>(&event)) {
        if (hovering_button(m_pointer) != hovering_button(move->pos)) request_redraw();
        m_pointer = move->pos;
        return false;
    }
    if (const auto* press = std::get_if<PointerPress>(&event)) {
        m_pointer = press->pos;
        if (press->button != 1) return false;
        m_pointer_down = true;
        m_open_button_armed = hovering_button(press->pos);
        if (m_open_button_armed) request_redraw();
        return m_open_button_armed;
    }
    if (const auto* release = std::get_if<PointerRelease>(&event)) {
        m_pointer = release->pos;
        if (release->button != 1) return false;
        const bool clicked = m_open_button_armed && hovering_button(release->pos);
        if (m_open_button_armed) request_redraw();
        m_pointer_down = false;
        m_open_button_armed = false;
        if (clicked) request_open_picker();
        return clicked;
    }
    if (const auto* key = std::get_if<Key>(&event)) {
        if (key->key == "Escape" && m_status_message) {
            clear_status_message();
            return true;
        }
        if ((key->modifiers & kModCtrl) && (key->key == "o" || key->key == "O")) {
            request_open_picker();
            return true;
        }
        return false;
    }
    if (std::holds_alternative<Resize>(event)) request_redraw();
    return false;
}

void PdfApp::focus_changed(bool focused) {
    m_focused = focused;
    request_redraw();
}

bool PdfApp::needs_frame() const { return m_last_frame_animating; }

bool PdfApp::needs_redraw() const {
    return m_redraw || m_last_frame_animating || m_status_message.has_value();
}

// A composition in flight counts too: the pages it brings change the picture,
// so hosts keep collecting results and screenshots wait for it.
bool PdfApp::busy() const {
    return m_open_ticket.has_value() || m_pending_sync || m_pending_composition.has_value() ||
           m_last_frame_animating;
}


void PdfApp::set_status_message(std::string text) {
    m_status_message = std::move(text);
    m_status_shown_at.reset();
    request_redraw();
}

void PdfApp::clear_status_message() {
    m_status_message.reset();
    m_status_shown_at.reset();
    request_redraw();
}

void PdfApp::set_load_error(std::string message, engine::OpenErrorKind kind) {
    m_load_error = std::move(message);
    m_load_error_kind = kind;
    request_redraw();
}

void PdfApp::request_open_picker() {
    if (m_open_picker_requested) return;
    m_open_picker_requested = true;
    spdlog::debug("open picker requested");
    request_redraw();
}

}  // namespace pdf_viewer::app
