// PdfApp: opening documents and handling the PDF worker's results.

#include <filesystem>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "actions/review_record.h"
#include "app/pdf_app.h"
#include "engine/pdf_worker.h"
#include "engine/worker_ids.h"

namespace pdf_viewer::app {
namespace {

// Passed to report_open_failure when there is no worker; sentence_from then turns it into "The PDF
// worker could not be started." for the load-error screen.
constexpr std::string_view kWorkerUnavailable = "the PDF worker could not be started";

// The pages of a freshly opened file, before any composition of the plan:
// its own pages in order, rendered by the worker or drawn from blocks.
std::vector<ui::ShownPage> own_pages(const DocumentSession& session) {
    std::vector<ui::ShownPage> pages;
    const bool raster = session.has_raster();
    // A raster session counts the worker's page list, and any other session counts the block
    // layout's pages, so the two sources are never mixed within one list.
    const std::size_t count = raster ? session.source_pages.size() : session.display.pages.size();
    for (std::size_t i = 0; i < count; ++i) {
        ui::ShownPage page;
        // Entry ids are one-based: index 0 becomes "source-1".
        page.entry_id = fmt::format("source-{}", i + 1);
        if (raster) {
            page.size = session.source_pages[i].size;
            // An unreadable page still gets its size, so the layout keeps room for it; other
            // raster pages keep the ShownPage default source.
            if (session.source_pages[i].unreadable) page.source = ui::PageSource::Unreadable;
        } else {
            page.size = session.display.pages[i].size;
            page.source = ui::PageSource::Blocks;
            // blocks_page is the zero-based index into display.pages.
            page.blocks_page = i;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// "the PDF has more …" → "The PDF has more ….": a reason shown on its own.
std::string sentence_from(std::string_view reason) {
    std::string text(reason);
    // An empty reason is returned as is, so text[0] and back() are never read on an empty string.
    if (text.empty()) return text;
    // Only an ASCII lowercase first letter is raised, and a period is added unless one is already
    // there: "wrong password" becomes "Wrong password.", and "bad file." keeps its single period.
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() != '.') text += '.';
    return text;
}

}  // namespace

// Each early return goes through report_open_failure and leaves any pending ticket in place. The
// ticket is set only after submit succeeds, so a later result is matched only to a request the
// worker took. A new ticket replaces the old one, and results for the older request are then
// ignored or cancelled when drained.
void PdfApp::start_open(const std::string& path, std::optional<base::Secret> password) {
    using Kind = engine::OpenErrorKind;
    if (!m_worker) return report_open_failure(path, kWorkerUnavailable, Kind::WorkerUnavailable);
    auto request_id = engine::next_request_id();
    if (!request_id) return report_open_failure(path, request_id.error().message, Kind::Other);
    if (auto sent = m_worker->submit(engine::request::Open{path, *request_id, std::move(password)}); !sent)
        return report_open_failure(path, sent.error().message, Kind::WorkerUnavailable);
    m_session.open_ticket = OpenTicket{*request_id, path};
    set_status_message(std::string(kOpeningStatus));
}

void PdfApp::report_open_failure(const std::string& path, std::string_view message,
                                 engine::OpenErrorKind kind) {
    // For example: "Could not open a.pdf: the PDF worker could not be started".
    std::string text = fmt::format("Could not open {}: {}", std::filesystem::path(path).string(), message);
    spdlog::warn("{}", text);
    // With a document already shown, a failure only becomes a status message and that document
    // stays. Otherwise the load-error screen gets the text, the kind and the reason as a sentence.
    if (m_session.loaded)
        set_status_message(std::move(text));
    else
        set_load_error(std::move(text), kind, sentence_from(message));
}

// The display, page list and outline are moved out of open, which is left moved-from. Selection,
// marks, review state, the load error and the hit record are reset before the page list is built.
// The plan is then reset, the file's own pages are shown, and the view starts at page 1.
void PdfApp::install_document(const std::string& path, engine::OpenResult& open, engine::RasterDocId raster_doc) {
    m_session.loaded = true;
    m_session.sample = false;
    m_session.backend = open.backend;
    m_session.raster_doc = raster_doc;
    m_session.display_name = open.display_name;
    m_session.path = path;
    m_session.display = std::move(open.display);
    m_session.source_pages = std::move(open.page_list);
    m_session.outline = std::move(open.outline);
    m_session.annotation_record = actions::review_record_descriptor(path);
    m_selection = {};
    m_tools.clear_mark_selection();
    m_review.invalidate();
    m_status.load_error.reset();
    // m_record holds the last frame's click regions; without clearing it, presses before the next
    // draw would match the old document's pages.
    m_record = {};  // drawn for another document
    reset_page_plan();
    show_pages(own_pages(m_session));
    ui::go_to_page(m_view, 1);
}

// Each page's card takes the page's own displayed size.
void PdfApp::show_pages(std::vector<ui::ShownPage> pages) {
    m_session.pages = std::move(pages);
    // Caches are cleared after the pages are replaced, because entries are keyed by slot and would
    // otherwise belong to the previous pages.
    m_session.clear_page_caches();
    std::vector<kesa_ui::Size> sizes;
    sizes.reserve(m_session.pages.size());
    for (const ui::ShownPage& page : m_session.pages) sizes.push_back({page.size.width, page.size.height});
    m_view.document_loaded = m_session.loaded;
    ui::set_pages(m_view, std::move(sizes), m_tools.tool);
    request_redraw();
}

void PdfApp::handle_opened(engine::result::Opened& opened) {
    // A result with no pending ticket, or with an id other than the ticket's (for example after a
    // newer start_open), is cancelled. m_worker is dereferenced unchecked here;
    // drain_worker_results, the caller, returns early without a worker.
    if (!m_session.open_ticket || m_session.open_ticket->request_id != opened.request_id) {
        // Nobody waits for this document any more: let the worker drop it.
        (void)m_worker->submit(engine::request::CancelOpen{opened.request_id});
        return;
    }
    // The path is copied before reset() destroys the ticket that holds it.
    const std::string path = m_session.open_ticket->path;
    m_session.open_ticket.reset();
    install_document(path, opened.open, opened.document());
    clear_status_message();
    open_succeeded();
    // KeepDocument is sent after install_document has stored the new raster_doc. If it fails, the
    // document stays installed and only a status message reports it.
    if (auto kept = m_worker->submit(engine::request::KeepDocument{m_session.raster_doc}); !kept)
        set_status_message(fmt::format("PDF source activation failed: {}", kept.error().message));
    request_redraw();
}

void PdfApp::drain_worker_results() {
    if (!m_worker) return;
    using namespace engine::result;
    // doc is read once, before the loop. Page results later in the same batch are compared with
    // the document shown when draining began, even if an Opened in this batch installs another.
    const engine::RasterDocId doc = m_session.raster_doc;
    for (engine::WorkerResult& result : m_worker->drain()) {
        // Pages made under another plan than the one shown may be other pages.
        const engine::RequestId plan = m_session.composed.plan_id;
        if (auto* opened = std::get_if<Opened>(&result)) {
            handle_opened(*opened);
        } else if (auto* failed = std::get_if<OpenFailed>(&result)) {
            // An OpenFailed that matches no pending request is skipped without any cancel.
            if (!m_session.open_ticket || m_session.open_ticket->request_id != failed->request_id) continue;
            const std::string path = m_session.open_ticket->path;
            m_session.open_ticket.reset();
            // The opening message is cleared only if it is still the one shown, so a message set
            // in the meantime survives.
            if (m_status.message == kOpeningStatus) clear_status_message();
            report_open_failure(path, failed->message, failed->kind);
            open_failed(path, *failed);
        } else if (auto* superseded = std::get_if<SupersededOpen>(&result)) {
            // A superseded open only drops the ticket; no error is shown.
            if (!m_session.open_ticket || m_session.open_ticket->request_id != superseded->open.request_id) continue;
            m_session.open_ticket.reset();
            request_redraw();
        } else if (auto* picture = std::get_if<PagePicture>(&result)) {
            if (!m_session.has_raster() || picture->document != doc || picture->plan != plan) continue;
            // Pictures are keyed by slot and width bucket and stored with the current frame.
            m_session.cache.store({picture->slot, ui::width_bucket(picture->width)}, picture->picture, m_frame);
            request_redraw();
        } else if (auto* text = std::get_if<PageText>(&result)) {
            if (!m_session.has_raster() || text->document != doc || text->plan != plan) continue;
            // Text is stored under a one-based page number: slot 0 is page 1.
            m_session.store_text(text->slot + 1, std::move(text->text));
            request_redraw();
        } else if (auto* render_failed = std::get_if<RenderFailed>(&result)) {
            if (!m_session.has_raster() || render_failed->document != doc || render_failed->plan != plan) continue;
            // The failure is recorded for that slot and width bucket, and a status message follows
            // only when the worker sent a reason.
            m_session.cache.mark_failed({render_failed->slot, ui::width_bucket(render_failed->width)});
            if (!render_failed->message.empty())
                set_status_message(
                    fmt::format("Couldn’t render page {}: {}", render_failed->slot + 1, render_failed->message));
            request_redraw();
        } else if (auto* text_failed = std::get_if<TextFailed>(&result)) {
            if (!m_session.has_raster() || text_failed->document != doc || text_failed->plan != plan) continue;
            // Failed text is marked done, and a status message is always set, even when the
            // message is empty.
            m_session.cache.mark_text_done(text_failed->slot + 1);
            set_status_message(
                fmt::format("Couldn’t read text on page {}: {}", text_failed->slot + 1, text_failed->message));
            request_redraw();
        } else if (auto* dropped = std::get_if<ResultDropped>(&result)) {
            // Dropped before it was taken: the next frame asks again.
            if (!m_session.has_raster() || dropped->document != doc) continue;
            // A width marks a picture request and no width marks a text request. The plan is not
            // compared here, only the document.
            if (dropped->width)
                m_session.cache.clear_in_flight({dropped->slot, ui::width_bucket(*dropped->width)});
            else
                m_session.cache.forget_text_request(dropped->slot + 1);
            request_redraw();
        } else if (auto* applied = std::get_if<PlanApplied>(&result)) {
            handle_plan_applied(*applied);
        } else if (auto* plan_failed = std::get_if<PlanFailed>(&result)) {
            handle_plan_failed(*plan_failed);
        } else {
            // Every other result kind goes to handle_file_result.
            handle_file_result(result);
        }
    }
}

}  // namespace pdf_viewer::app
