#pragma once
// PdfApp: the single application object and root widget. It owns all UI
// state; the toolkit calls it once per frame (update, setup, layout, draw)
// and for every input event.
// Thread: UI thread only.

#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/launch_config.h"
#include "document/page_plan_entry.h"
#include "document/page_plan_sync.h"
#include "engine/blob_access.h"
#include "engine/open_error.h"
#include "engine/strong_id.h"
#include "platform/store/record_id.h"
#include "platform/ui/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/widget.h"
#include "ui/empty_state.h"

namespace pdf_viewer::engine {
class PdfClient;
}

namespace pdf_viewer::engine::result {
struct PlanApplied;
struct PlanFailed;
}  // namespace pdf_viewer::engine::result

namespace pdf_viewer::app {

inline constexpr std::string_view kTypeName = "pdf_viewer::app::PdfApp";
inline constexpr std::string_view kAppName = "PdfApp";
inline constexpr std::string_view kAppShortName = "pdf_app";
inline constexpr std::string_view kOpeningStatus = "Opening PDF…";
inline constexpr double kToolbarHeight = 56;

class PdfApp final : public kesa_ui::Widget {
public:
    // Reads the author (MORVA_APP_ID) from `env` and connects to the PDF
    // worker, starting its thread with the first application. `blobs` is the
    // room's content store, which serves imported pages; without it imports
    // are refused.
    explicit PdfApp(const EnvLookup& env = process_env(), engine::BlobAccess blobs = {});
    ~PdfApp() override;

    // kesa_ui::Widget
    std::string_view type_name() const override { return kTypeName; }
    void update(kesa_ui::State& state) override;
    void setup(const kesa_ui::Theme& theme) override;
    void layout(const kesa_ui::Rect& bounds, double scale) override;
    void draw(kesa_ui::DrawContext& ctx) override;
    bool handle_event(const kesa_ui::Event& event, kesa_ui::State& state) override;
    std::string_view app_name() const override { return kAppName; }
    std::string_view short_name() const override { return kAppShortName; }
    kesa_ui::Rect content_rect() const override { return m_window_rect; }
    bool document_changed() const override { return m_document_changed; }
    void clear_document_changed() override { m_document_changed = false; }
    std::optional<record::RecordDescriptor> annotation_record() const override {
        return m_annotation_record;
    }
    void focus_changed(bool focused) override;
    bool needs_frame() const override;
    bool needs_redraw() const override;
    bool busy() const override;
    void frame_drawn() override { m_redraw = false; }

    // Sends an open request for `path` to the PDF worker: the open ticket is
    // taken and the status reads "Opening PDF…". A document on screen stays
    // until the result arrives. Failing to send reports the open failure.
    void start_open(const std::string& path);
    // Replaces the status message; it shows as a toast that fades by itself.
    void set_status_message(std::string text);
    void clear_status_message();
    // Records why opening failed; shown on the empty screen while no document is loaded.
    void set_load_error(std::string message,
                        engine::OpenErrorKind kind = engine::OpenErrorKind::Other);

    // Read access for the shell and tests.
    const std::string& author() const { return m_author; }
    bool document_loaded() const { return m_document_loaded; }
    bool is_opening() const { return m_open_ticket.has_value(); }
    const std::string& display_name() const { return m_display_name; }
    const std::string& document_path() const { return m_document_path; }
    std::size_t page_count() const { return m_page_count; }
    // The page plan the worker's document shows (after its last composition).
    const std::vector<document::PagePlanEntry>& composed_plan() const { return m_composed.plan; }
    const std::optional<std::string>& status_message() const { return m_status_message; }
    const std::optional<std::string>& load_error() const { return m_load_error; }
    bool open_picker_requested() const { return m_open_picker_requested; }
    ui::EmptySituation empty_situation() const;
    const kesa_ui::Rect& toolbar_rect() const { return m_toolbar_rect; }
    const kesa_ui::Rect& document_rect() const { return m_document_rect; }
    // The open button's rectangle as drawn in the last frame.
    const std::optional<kesa_ui::Rect>& open_button_rect() const { return m_hits.open_button; }

private:
    struct OpenTicket {
        engine::RequestId request_id;
        std::string path;
    };

    // Update-step stages, in the order update() runs them.
    void drain_worker_results();
    bool sync_annotation_record(kesa_ui::State& state);
    void sync_page_plan(crdt::Document& doc);
    void expire_status_message(kesa_ui::Instant now);

    // A composition of the plan by the worker: the plan and the blob states it
    // was sent with, and its ticket, which the worker's answer echoes.
    struct PlanComposition {
        std::vector<document::PagePlanEntry> plan;
        std::vector<std::uint8_t> blob_states;
        engine::RequestId plan_id;
    };
    void reset_page_plan(std::size_t page_count, bool renderer_available);
    std::vector<std::uint8_t> blob_states(const std::vector<document::PagePlanEntry>& plan) const;
    void request_composition();
    void handle_plan_applied(const engine::result::PlanApplied& applied);
    void handle_plan_failed(const engine::result::PlanFailed& failed);

    void report_open_failure(const std::string& path, std::string_view message,
                             engine::OpenErrorKind kind);
    void request_open_picker();
    void request_redraw() { m_redraw = true; }

    // Worker link: absent when the worker could not be reached.
    std::unique_ptr<engine::PdfClient> m_worker;
    // Whether the room's content store holds a blob (for composition requests).
    std::function<bool(const std::string&)> m_blob_contains;

    // Open document
    bool m_document_loaded = false;
    engine::RasterDocId m_raster_doc;  // the worker's id of the open document
    std::string m_display_name;
    std::string m_document_path;
    std::size_t m_page_count = 0;
    std::optional<OpenTicket> m_open_ticket;
    std::optional<record::RecordDescriptor> m_annotation_record;
    bool m_pending_sync = false;

    // Shared page plan
    std::size_t m_source_page_count = 0;  // pages of the opened PDF
    bool m_renderer_available = false;    // PDFium (not the text fallback) holds the document
    document::PagePlanSyncState m_plan_sync;
    PlanComposition m_composed;  // what the worker's document shows now
    std::optional<PlanComposition> m_pending_composition;

    // Pending work
    bool m_open_picker_requested = false;

    // Messages
    std::optional<std::string> m_status_message;
    std::optional<kesa_ui::Instant> m_status_shown_at;  // stamped by the first update after setting
    std::optional<std::string> m_load_error;
    engine::OpenErrorKind m_load_error_kind = engine::OpenErrorKind::Other;

    // Frame flags
    bool m_redraw = true;
    bool m_last_frame_animating = false;
    bool m_document_changed = false;
    bool m_focused = true;

    // Viewport
    kesa_ui::Rect m_window_rect;
    kesa_ui::Rect m_toolbar_rect;
    kesa_ui::Rect m_document_rect;
    double m_ui_scale = 1.0;
    double m_edge_inset = 12;
    double m_text_large = 20;
    double m_text_body = 14;
    double m_text_small = 12;

    // Interaction, keyed by what was drawn in the last frame.
    std::optional<kesa_ui::Point> m_pointer;
    bool m_pointer_down = false;
    bool m_open_button_armed = false;  // the press started on the open button
    ui::EmptyStateHits m_hits;

    std::string m_author;
};

}  // namespace pdf_viewer::app
