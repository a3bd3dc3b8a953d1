#pragma once
// PdfApp: the single application object and root widget. It aggregates the
// viewer's state (view, tools, selection, status, the open document and the
// review as drawn) and routes the toolkit's calls to their owners: the update
// step drains worker results and syncs the shared document, input becomes a
// view change or a dispatched review action, and drawing reads state only.
// Thread: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/document_session.h"
#include "app/file_flows.h"
#include "app/frame_layout.h"
#include "app/launch_config.h"
#include "app/pdf_operation.h"
#include "app/sample_document.h"
#include "document/review_action.h"
#include "engine/blob_access.h"
#include "platform/ui/clock.h"
#include "platform/ui/context_menu.h"
#include "platform/ui/page_sidebar.h"
#include "platform/ui/geometry.h"
#include "platform/ui/selection_hud.h"
#include "platform/ui/status_bubble.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/widget.h"
#include "ui/canvas.h"
#include "ui/empty_state.h"
#include "ui/frame_record.h"
#include "ui/page_bubble.h"
#include "ui/rail.h"
#include "ui/review_view.h"
#include "ui/search_state.h"
#include "ui/selection_state.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"
#include "ui/status_state.h"
#include "ui/tool_state.h"
#include "ui/view_state.h"

namespace kesa_actions {
class ActionHost;
class ActionRegistry;
}  // namespace kesa_actions

namespace pdf_viewer::actions {
class CatalogPublication;
}

namespace pdf_viewer::engine {
class PdfClient;
}

namespace pdf_viewer::engine::result {
struct Opened;
struct PlanApplied;
struct PlanFailed;
}  // namespace pdf_viewer::engine::result

namespace kesa_ui {
class Clipboard;
class SearchCatalog;
}

namespace pdf_viewer::app {

class AppActionSurface;

inline constexpr std::string_view kTypeName = "pdf_viewer::app::PdfApp";
inline constexpr std::string_view kAppName = "PdfApp";
inline constexpr std::string_view kAppShortName = "pdf_app";
inline constexpr std::string_view kOpeningStatus = "Opening PDF…";
inline constexpr double kThumbnailAspect = 1.2941176470588236;  // US Letter, height ÷ width
inline constexpr std::string_view kRailTitle = "PAGES";
inline constexpr std::string_view kRailAddLabel = "Import…";

// What the context menu's "Delete" removes.
struct MenuTarget {
    enum class Kind { Annotation, Signature } kind = Kind::Annotation;
    std::string id;
};

// Whether the application connects to the PDF worker; Absent runs it as
// when the worker could not be started.
enum class WorkerLink { Connect, Absent };

class PdfApp final : public kesa_ui::Widget {
public:
    // Reads the author (MORVA_APP_ID) from `env` and connects to the PDF
    // worker, starting its thread with the first application. `blobs` is the
    // room's content store, which serves imported pages; without it imports
    // are refused.
    explicit PdfApp(const EnvLookup& env = process_env(), engine::BlobAccess blobs = {},
                    WorkerLink link = WorkerLink::Connect);
    ~PdfApp() override;

    // kesa_ui::Widget
    std::string_view type_name() const override { return kTypeName; }
    void update(kesa_ui::State& state) override;
    void apply_theme(const kesa_ui::Theme& theme) override;
    // Settles the state to the window and this frame, then lays the frame out.
    void layout(const kesa_ui::LayoutContext& ctx) override;
    // Paints the laid-out frame and keeps its record for the input that follows.
    void draw(kesa_ui::DrawContext& ctx) override;
    bool handle_event(const kesa_ui::Event& event, kesa_ui::State& state) override;
    std::string_view app_name() const override { return kAppName; }
    std::string_view short_name() const override { return kAppShortName; }
    kesa_ui::Rect content_rect() const override { return m_view.regions.window; }
    std::optional<record::RecordDescriptor> annotation_record() const override {
        return m_session.annotation_record;
    }
    base::Result<bool> apply_operation(std::string_view type, std::string_view json) override;
    std::optional<std::string> view_state_json() const override;
    // The resources and actions other programs reach (pdf_app_resources.cpp).
    kesa_ui::ActionSurface* action_surface() override;
    // The review sidebar's editor, while open, and the password field of a
    // protected file take the keyboard and the input method.
    std::optional<kesa_ui::Rect> ime_cursor_rect() const override;
    bool text_input_focused() const override;
    bool needs_frame() const override;
    bool needs_redraw() const override;
    bool busy() const override;
    void frame_drawn() override { m_redraw = false; }
    // The accessibility tree of what the window shows, and the actions
    // assistive clients address to its nodes (pdf_app_access.cpp).
    kesa_ui::AccessNode accessibility() const override;
    bool perform_semantic_action(std::string_view id, kesa_ui::AccessAction action,
                                 const std::optional<std::string>& value, kesa_ui::State& state) override;

    // Sends an open request for `path` (with the file's password, if given)
    // to the PDF worker: the open ticket is taken and the status reads
    // "Opening PDF…". A document on screen stays until the result arrives.
    // Failing to send reports the open failure.
    void start_open(const std::string& path, std::optional<base::Secret> password = std::nullopt);
    // Shows the built-in sample, drawn from its content blocks; its demo
    // review is seeded into its shared record once per room.
    void show_sample(SampleDocument sample);
    // Applies one of the view operations (not Open or SaveAs, which need the
    // file-operation path): true when handled, or its error.
    base::Result<bool> apply_view_operation(const PdfOperation& operation);
    // Runs `step` at the end of each update step that finds the document
    // shown, laid out and its review read, until it returns true: for
    // screenshot scenes that set up what they show on the live review.
    using ReadyStep = std::function<bool(PdfApp&, kesa_ui::State&)>;
    void when_ready(ReadyStep step) { m_ready_step = std::move(step); }
    // Scene set-ups: an open that is shown as in flight without asking the
    // worker, and a page bubble held as if the pointer rested on it.
    void show_opening(const std::string& path);
    void pin_page_bubble() { m_bubble_pinned = true; }
    // Opens the context menu of a review mark at a screen point, as a right click does.
    void open_mark_menu(MenuTarget target, kesa_ui::Point at);
    // Selects characters [first, last] of a page's text, as a finished drag does.
    void select_text(std::uint32_t page, ui::CharRange range);
    // Reveals a comment thread in the review sidebar and opens the editor on
    // its body, as a press on the body does; false when there is no such thread.
    bool edit_comment(std::string_view comment_id);
    // Opens the search bar with `query` typed into its field and runs it.
    void search_for(std::string_view query);
    // Holds the rail's thumbnail at index `from` in a drag over the slot at
    // index `drop`, as a pointer that has not been released does; false
    // until the rail has laid out its thumbnails.
    bool hold_rail_drag(std::size_t from, std::size_t drop);

    // File operations from the action framework: Open and SaveAs, with a
    // path or through a picker; any other operation is applied as a view
    // operation. Pending means the outcome comes later, from poll_file_operation.
    FileOutcome perform_file_operation(InvocationId invocation, std::string_view type, std::string_view json);
    // With `cancel`, cancels the invocation's pending file operation;
    // otherwise hands over its finished outcome, once; nothing while it runs.
    std::optional<FileOutcome> poll_file_operation(InvocationId invocation, bool cancel);
    // Sends the annotated PDF to the worker for `path` (used as given):
    // true when the save went out. Guards and failures end as the status.
    bool start_save(const std::string& path);
    // Sends the pages of a PDF or image at `path` to be imported after the
    // current page. Guards and failures end as the status.
    void start_import(const std::string& path);
    const FileFlows& files() const { return m_files; }

    // Replaces the status message; it shows as a toast that fades by itself.
    void set_status_message(std::string text);
    void clear_status_message();
    // Records why opening failed; shown on the empty screen while no document is loaded.
    // `reason` is the cause without the file's path, which the error screen
    // shows when it is a limit the file exceeds.
    void set_load_error(std::string message, engine::OpenErrorKind kind = engine::OpenErrorKind::Other,
                        std::string reason = {});

    // The tool buttons' and digit keys' effect: any tool but Select clears
    // the text selection; Sign also opens the review sidebar.
    void select_tool(ui::Tool tool);
    // Dispatches a typed review action to the shared document of `state`.
    // Failures are logged by the dispatcher; the interaction goes on.
    void dispatch(const document::PdfViewerAction& action, kesa_ui::State& state);
    // The same, answering whether the action was applied.
    base::Status try_dispatch(const document::PdfViewerAction& action, kesa_ui::State& state);

    // Read access for the shell and tests.
    const std::string& author() const { return m_author; }
    // Reports of the review actions this window dispatched, the latest few hundred.
    const kesa_actions::ActionHost& action_host() const { return *m_host; }
    const ui::ViewState& view() const { return m_view; }
    ui::ViewState& view() { return m_view; }
    const ui::ToolState& tools() const { return m_tools; }
    const ui::SelectionState& selection() const { return m_selection; }
    const DocumentSession& session() const { return m_session; }
    const ui::ReviewView& review() const { return m_review; }
    const ui::SidebarState& sidebar() const { return m_sidebar; }
    ui::SidebarState& sidebar() { return m_sidebar; }
    const ui::SearchState& search() const { return m_search; }
    // What the last frame drew: its hit regions in paint order, and the page it showed.
    const ui::FrameRecord& last_frame() const { return m_record; }
    const kesa_ui::ContextMenu& context_menu() const { return m_menu; }
    const kesa_ui::PageSidebar& rail() const { return m_rail; }
    bool document_loaded() const { return m_session.loaded; }
    bool room_offline() const { return m_room_offline; }
    bool is_opening() const { return m_session.open_ticket.has_value(); }
    const std::string& display_name() const { return m_session.display_name; }
    const std::string& document_path() const { return m_session.path; }
    std::size_t page_count() const { return m_session.loaded ? m_view.page_count : 0; }
    const std::vector<document::PagePlanEntry>& composed_plan() const { return m_session.composed.plan; }
    const std::optional<std::string>& status_message() const { return m_status.message; }
    const std::optional<std::string>& load_error() const { return m_status.load_error; }
    bool open_picker_requested() const { return m_files.open_picker.has_value(); }
    ui::EmptySituation empty_situation() const;
    // What the empty screen shows while no document is.
    ui::EmptyStateView empty_state_view() const;
    const kesa_ui::Rect& toolbar_rect() const { return m_view.regions.toolbar; }
    const kesa_ui::Rect& document_rect() const { return m_view.regions.document; }
    // The empty state's open button as drawn in the last frame.
    std::optional<kesa_ui::Rect> open_button_rect() const { return m_record.hits.rect_of(ui::HitKind::EmptyOpen); }

private:
    // Routes semantic actions to the paths the on-screen controls take (pdf_app_access.cpp).
    friend struct AccessRouting;

    // Update-step stages, in the order update() runs them (pdf_app_open.cpp,
    // pdf_app_plan.cpp).
    void watch_room(kesa_ui::State& state);
    void drain_worker_results();
    void handle_opened(engine::result::Opened& opened);
    bool await_review_record(kesa_ui::State& state);
    void sync_page_plan(crdt::Document& doc);
    void refresh_review(crdt::Document& doc);
    void seed_demo_review(crdt::Document& doc);

    void install_document(const std::string& path, engine::OpenResult& open, engine::RasterDocId raster_doc);
    void show_pages(std::vector<ui::ShownPage> pages);
    void reset_page_plan();
    std::vector<std::uint8_t> blob_states(const std::vector<document::PagePlanEntry>& plan) const;
    void request_composition();
    void handle_plan_applied(const engine::result::PlanApplied& applied);
    void handle_plan_failed(const engine::result::PlanFailed& failed);
    void report_open_failure(const std::string& path, std::string_view message, engine::OpenErrorKind kind);

    // File flows (pdf_app_files.cpp, pdf_app_file_operations.cpp, pdf_app_password.cpp).
    void request_open_picker();
    void update_file_flows(kesa_ui::State& state);
    void poll_open_picker();
    void poll_save_picker();
    void poll_import_picker();
    void handle_file_result(engine::WorkerResult& result);
    void handle_import_ready(engine::result::ImportReady& ready);
    void add_ready_import(kesa_ui::State& state);
    void handle_save_prepared(const engine::result::SavePrepared& prepared);
    void finish_save(const engine::SaveTicket& ticket, std::optional<std::string> failure);
    bool is_current_save(const engine::SaveTicket& ticket) const;
    void complete_file_action(FileActionKind kind, FileOutcome outcome);
    void forget_document_work();
    void complete_open_action();
    FileOutcome open_with_path(InvocationId invocation, const std::string& path);
    FileOutcome open_with_picker(InvocationId invocation);
    FileOutcome save_with_path(InvocationId invocation, const std::string& path);
    FileOutcome save_with_picker(InvocationId invocation);
    void cancel_file_action();
    void open_succeeded();
    void open_failed(const std::string& path, const engine::result::OpenFailed& failed);
    void ask_password(const std::string& path, bool wrong);
    void dismiss_password();
    bool route_to_password(const kesa_ui::Event& event);
    bool password_field_focused() const;
    void submit_password();
    std::optional<ui::PasswordFieldView> password_field_view() const;
    void place_password_field(kesa_ui::TextRenderer& text);

    // Settling the frame and laying it out (pdf_app_layout.cpp).
    std::optional<ui::SidebarLayout> settle_frame(kesa_ui::TextRenderer& text);
    void follow_current_page();
    void settle_pages(kesa_ui::TextRenderer& text);
    void mark_pictures_used(const std::vector<std::size_t>& visible, bool rail_shown);
    std::uint32_t page_bucket(std::size_t index) const;
    void request_page_bitmaps(const std::vector<std::size_t>& visible);
    void request_page_texts(const std::vector<std::size_t>& visible);
    void ensure_block_layouts(kesa_ui::TextRenderer& text, const std::vector<std::size_t>& visible);
    void update_tooltip(kesa_ui::Instant now);
    std::optional<ui::SidebarLayout> settle_sidebar(kesa_ui::TextRenderer& text);
    ui::SidebarContent sidebar_content() const;
    FrameLayout lay_out_frame(kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                              std::optional<ui::SidebarLayout> sidebar) const;
    void lay_out_canvas(FrameLayout& layout, const kesa_ui::Theme& theme) const;
    ui::PageOverlays overlays_of(std::uint32_t page) const;
    void add_page_marks(ui::VisiblePage& page, std::uint32_t number, FrameLayout& layout) const;
    std::uint64_t content_stamp(const ui::VisiblePage& page) const;
    std::uint64_t layer_stamp(const ui::VisiblePage& page) const;
    std::optional<ui::MarkPreview> mark_preview(double zoom, const kesa_ui::Theme& theme) const;
    std::optional<kesa_ui::Rect> selection_box() const;
    ui::ToolbarView toolbar_view() const;
    std::string_view load_error_detail() const;

    // Painting (pdf_app_paint.cpp): reads state and layout, returns the frame's record.
    struct DrawCaches {
        ui::PageLayers pages;
        ui::ThumbnailLayers thumbnails;
    };
    ui::FrameRecord paint(kesa_ui::DrawContext& ctx, const FrameLayout& layout, DrawCaches& caches) const;
    void paint_document_area(kesa_ui::DrawContext& ctx, const FrameLayout& layout, DrawCaches& caches,
                             ui::FrameRecord& record) const;
    void paint_panels(kesa_ui::DrawContext& ctx, const FrameLayout& layout, DrawCaches& caches,
                      ui::FrameRecord& record) const;
    void paint_search_bar(kesa_ui::DrawContext& ctx, const FrameLayout& layout, ui::FrameRecord& record) const;
    void paint_password_prompt(kesa_ui::DrawContext& ctx, const FrameLayout& layout, ui::FrameRecord& record) const;
    void paint_toolbar_and_overlays(kesa_ui::DrawContext& ctx, const FrameLayout& layout,
                                    ui::FrameRecord& record) const;

    // Input (pdf_app_input.cpp, pdf_app_pointer.cpp).
    bool handle_key(const kesa_ui::Key& key, kesa_ui::State& state);
    bool handle_command_key(const kesa_ui::Key& key);
    bool handle_plain_key(const kesa_ui::Key& key, kesa_ui::State& state);
    bool handle_menu_outcome(const kesa_ui::ContextMenuOutcome& outcome, kesa_ui::State& state);
    bool on_move(kesa_ui::Point p);
    bool on_press(const kesa_ui::PointerPress& press, kesa_ui::State& state);
    bool on_toolbar_press(const ui::HitId& hit, kesa_ui::State& state);
    bool on_page_press(const ui::PagePoint& at, const kesa_ui::PointerPress& press, kesa_ui::State& state);
    bool on_select_press(const ui::PagePoint& at, const kesa_ui::PointerPress& press);
    bool on_hud_press(const ui::HitId& hit, kesa_ui::State& state);
    bool on_document_press(const kesa_ui::PointerPress& press, kesa_ui::State& state);
    bool on_right_press(kesa_ui::Point p, kesa_ui::State& state);
    bool on_release(kesa_ui::Point p, kesa_ui::State& state);
    void on_wheel(const kesa_ui::Wheel& wheel);
    void extend_text_selection(kesa_ui::Point p);
    void click_on_page(kesa_ui::Point p);
    void open_search();
    void close_search();
    void request_save_picker();
    void reveal_thread_of(std::string_view annotation_id);

    // The review sidebar and its comment editor (pdf_app_sidebar.cpp), and
    // signatures (pdf_app_signature.cpp).
    bool on_sidebar_press(kesa_ui::Point p, kesa_ui::State& state);
    bool on_sidebar_move(kesa_ui::Point p);
    bool on_sidebar_release(kesa_ui::Point p);
    void on_sidebar_wheel(double dy);
    bool sidebar_editor_takes(const kesa_ui::Event& event, kesa_ui::State& state);
    bool editor_press(const kesa_ui::PointerPress& press, kesa_ui::State& state);
    void commit_sidebar_editor(kesa_ui::State& state);
    void apply_sidebar_target(const ui::SidebarTarget& target, kesa_ui::State& state);
    void select_thread(const std::string& comment_id);
    void reveal_in_sidebar(ui::SidebarTab tab, std::string id);
    void open_thread_editor(std::string comment_id, std::string_view body);
    void place_signature(const ui::PagePoint& at, kesa_ui::State& state);
    void select_placed_signature(std::size_t index);
    void delete_placed_signature(const std::string& id, kesa_ui::State& state);
    // The search bar (pdf_app_search.cpp).
    void run_search();
    void sync_search(kesa_ui::State& state);
    void request_search_texts();
    void lay_out_pages_for_search(kesa_ui::TextRenderer& text);
    bool search_read_up_to(std::uint64_t page) const;
    bool handle_search_key(const kesa_ui::Key& key, kesa_ui::State& state);
    bool handle_search_input(const kesa_ui::Event& event);
    bool on_search_press(const ui::HitId& hit, const kesa_ui::PointerPress& press);
    void place_search_field(kesa_ui::TextRenderer& text);
    ui::SearchBarSizes search_bar_sizes() const;
    void go_to_search_result(const GoToSearchResult& go);
    void resolve_search_result(std::uint64_t index, std::uint64_t page);
    void add_search_overlays(ui::PageOverlays& overlays, std::uint32_t page) const;
    bool search_busy() const;

    // Copying to the clipboard (pdf_app_clipboard.cpp).
    bool copy_selection(kesa_ui::Clipboard& clipboard);
    void finish_region(kesa_ui::State& state);
    void copy_region(const ui::RegionDrag& region, kesa_ui::State& state);
    void finish_pending_region_copy(kesa_ui::State& state);

    // Publishing to the search catalog (pdf_app_catalog.cpp).
    std::pair<std::uint64_t, std::uint64_t> catalog_stamps() const;
    bool catalog_pending() const;
    void publish_search_catalog(kesa_ui::State& state);
    void start_catalog_publication();
    void continue_catalog_publication(kesa_ui::SearchCatalog& catalog);

    // The page rail (pdf_app_rail.cpp).
    double thumbnail_aspect() const;
    std::uint32_t thumbnail_bucket() const;
    void request_thumbnails();
    ui::RailView rail_view() const;
    void handle_rail_outcomes(kesa_ui::State& state);
    void request_import_picker();

    // Review edits (pdf_app_review.cpp).
    void finish_mark(kesa_ui::State& state);
    void create_note(const ui::PagePoint& at, kesa_ui::State& state);
    void highlight_selection(std::size_t color, kesa_ui::State& state);
    void note_at_selection(kesa_ui::State& state);
    void recolor_selected(kesa_ui::State& state);
    void delete_selected(kesa_ui::State& state);
    std::vector<kesa_ui::Rect> selection_rects() const;

    // The window gained or lost the keyboard (the Focus event).
    void focus_changed(bool focused);

    void request_redraw() { m_redraw = true; }

    // Worker link: absent when the worker could not be reached.
    std::unique_ptr<engine::PdfClient> m_worker;
    // Whether the room's content store holds a blob (for composition requests).
    std::function<bool(const std::string&)> m_blob_contains;

    // Typed review actions go through the action host to the registered
    // receiver; the host borrows the registry, so it is declared after it.
    std::unique_ptr<kesa_actions::ActionRegistry> m_registry;
    std::unique_ptr<kesa_actions::ActionHost> m_host;
    // Built when the host first asks for it.
    std::unique_ptr<AppActionSurface> m_action_surface;

    ui::ViewState m_view;
    ui::ToolState m_tools;
    ui::SelectionState m_selection;
    ui::StatusState m_status;
    DocumentSession m_session;
    ui::ReviewView m_review;
    ui::SidebarState m_sidebar;

    // This frame's layout; what the last frame drew, for the next input; and
    // the drawn layers kept between frames.
    FrameLayout m_layout;
    ui::FrameRecord m_record;
    DrawCaches m_caches;
    ui::PageBubbleGeometry m_bubble_geometry;

    // The search bar; a go-to of a hit that waits for the pages before it to be read.
    struct DeferredGoTo {
        std::uint64_t index = 0;
        std::uint64_t page = 1;
    };
    ui::SearchState m_search;
    std::optional<DeferredGoTo> m_deferred_go_to;
    bool m_search_field_drag = false;  // a press in the field is selecting its text
    bool m_text_worker_down = false;   // the last text request could not be sent
    bool m_paste_pending = false;      // the field waits for the clipboard's text
    // A region copy that waits for its page's picture.
    struct PendingRegionCopy {
        ui::RegionDrag region;
        ui::BitmapKey key;
    };
    std::optional<PendingRegionCopy> m_pending_region;
    // What the search catalog holds from us, the state it was published
    // from (the document and review; the known texts and hits) and when,
    // and the publication still being stored, a slice per frame.
    std::vector<std::string> m_catalog_published;
    std::unique_ptr<actions::CatalogPublication> m_catalog_run;
    std::optional<std::uint64_t> m_catalog_document_stamp;
    std::optional<std::uint64_t> m_catalog_search_stamp;
    std::optional<kesa_ui::Instant> m_catalog_published_at;

    kesa_ui::PageSidebar m_rail{kThumbnailAspect, std::string(kRailTitle), std::string(kRailAddLabel)};
    kesa_ui::ContextMenu m_menu;
    std::optional<MenuTarget> m_menu_target;
    kesa_ui::Tooltip m_tooltip;
    kesa_ui::StatusBubble m_bubble;

    // Pointer and keyboard as last seen.
    std::optional<kesa_ui::Point> m_pointer;
    bool m_pointer_down = false;
    std::uint32_t m_modifiers = 0;
    bool m_open_button_armed = false;  // the press started on the empty state's button
    std::optional<ui::HitId> m_hover;  // the region under the pointer
    std::int64_t m_note_counter = 100;  // orders new threads; the first note of a run gets 101

    // The sample and its demo review.
    std::optional<SampleDocument> m_sample;
    bool m_demo_seed_ran = false;
    ReadyStep m_ready_step;
    bool m_bubble_pinned = false;

    FileFlows m_files;
    bool m_redraw = true;
    bool m_visible_bitmaps_missing = false;
    bool m_focused = true;
    bool m_room_offline = false;  // the team room's server cannot be reached
    kesa_ui::Instant m_now{};
    std::uint64_t m_frame = 0;

    std::string m_author;
};

}  // namespace pdf_viewer::app
