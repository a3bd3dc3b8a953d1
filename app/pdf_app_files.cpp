// PdfApp: the open, save and import pickers, saving the annotated PDF and
// importing pages, and the worker's answers to saves and imports.

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "platform/base/overloaded.h"
#include "engine/pdf_worker.h"
#include "engine/save_content.h"
#include "engine/save_staging.h"
#include "engine/worker_ids.h"
#include "platform/ui/state.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kSaveNeedsPdfium = "Saving annotations needs the pdfium backend";
constexpr std::string_view kImportNeedsPdfium = "Importing pages needs the pdfium backend";
constexpr std::string_view kSaveNeedsWorker = "Saving annotations needs the PDF worker";
constexpr std::string_view kImportNeedsWorker = "Importing pages needs the PDF worker";
constexpr std::string_view kWaitingForPlan = "Waiting for the shared page plan before saving";
constexpr std::string_view kImportInProgress = "Another page import is already in progress";
constexpr std::string_view kSaveWorkerUnavailable = "the PDF save worker is unavailable";
constexpr std::string_view kImportWorkerUnavailable = "the PDF import worker is unavailable";
constexpr std::string_view kSaving = "Saving annotated PDF…";
constexpr std::string_view kPreparingImport = "Preparing pages for shared import…";
constexpr std::string_view kImported = "Imported pages are shared with collaborators; Save exports a flattened PDF";
constexpr std::string_view kNotSaved = "PDF could not be saved";
constexpr std::string_view kSaveAbandoned = "another document was opened before the save finished";

// A picker's answer, once it has one; the handle goes with it.
std::optional<kesa_ui::PickOutcome> take_answer(std::optional<kesa_ui::PickHandle>& picker) {
    // The handle is reset only once poll gives an answer, so an unanswered picker is polled again
    // on the next call.
    if (!picker) return std::nullopt;
    auto answer = picker->poll();
    if (answer) picker.reset();
    return answer;
}

}  // namespace

void PdfApp::request_open_picker() {
    // Nothing is sent while a picker is open or an open is under way. open_with_picker checks
    // m_files.open_picker afterwards to decide between Pending and a refusal.
    if (m_files.open_picker || m_session.open_ticket) return;
    m_files.open_picker = open_picker_request().folder(picker_folder(m_session.path, m_files.home)).send();
    request_redraw();
}

void PdfApp::request_save_picker() {
    // Without a raster document only the status is set and no picker opens, so save_with_picker
    // then refuses.
    if (!m_session.has_raster()) return set_status_message(std::string(kSaveNeedsPdfium));
    if (m_files.save_picker || m_files.save_ticket) return;
    m_files.save_picker = save_picker_request(proposed_save_name(m_session.path))
                              .folder(picker_folder(m_session.path, m_files.home))
                              .send();
    request_redraw();
}

void PdfApp::request_import_picker() {
    if (!m_session.has_raster()) return set_status_message(std::string(kImportNeedsPdfium));
    // A redraw is requested even when the picker or an import in progress makes this call send
    // nothing.
    if (!m_files.import_picker && !m_files.import_ticket)
        m_files.import_picker = import_picker_request().folder(picker_folder(m_session.path, m_files.home)).send();
    request_redraw();
}

// Picker answers, imported pages ready to join the plan, and the first of
// them shown once the worker has composed it.
void PdfApp::update_file_flows(kesa_ui::State& state) {
    // Picker answers are handled first, because an import chosen here may later become
    // ready_import; a page is revealed only once its content has been composed.
    poll_open_picker();
    poll_save_picker();
    poll_import_picker();
    if (m_files.ready_import) add_ready_import(state);
    if (m_files.reveal_entry) {
        const auto& pages = m_session.pages;
        // This scan repeats on each call while the entry is still AwaitingContent or absent.
        // go_to_page takes a one-based page number, so index 2 goes to page 3.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].entry_id != *m_files.reveal_entry || pages[i].source == ui::PageSource::AwaitingContent)
                continue;
            ui::go_to_page(m_view, i + 1);
            m_files.reveal_entry.reset();
            request_redraw();
            break;
        }
    }
}

void PdfApp::poll_open_picker() {
    auto answer = take_answer(m_files.open_picker);
    if (!answer) return;
    request_redraw();
    std::visit(base::Overloaded{
                   [&](kesa_ui::PickChosen& chosen) {
                       start_open(chosen.path.string());
                       // No open ticket after start_open means the open was never sent;
                       // complete_open_action then ends the pending action with the reason already
                       // reported.
                       if (!m_session.open_ticket) complete_open_action();
                   },
                   [&](kesa_ui::PickCancelled&) { complete_file_action(FileActionKind::Open, file_outcome::Cancelled{}); },
                   [&](kesa_ui::PickFailed& failed) {
                       std::string text = fmt::format("Couldn't open the file chooser: {}", failed.message);
                       // Over a loaded document the failure goes to the status line; with nothing
                       // loaded it becomes the load error.
                       if (m_session.loaded)
                           set_status_message(std::move(text));
                       else
                           set_load_error(std::move(text));
                       complete_file_action(FileActionKind::Open, file_outcome::Failed{std::string(kPortalFailed), failed.message});
                   },
               },
               *answer);
}

void PdfApp::poll_save_picker() {
    auto answer = take_answer(m_files.save_picker);
    if (!answer) return;
    request_redraw();
    std::visit(base::Overloaded{
                   [&](kesa_ui::PickChosen& chosen) {
                       // A save that could not start ends the pending Save action as failed. One
                       // that started stays pending until the worker's answer reaches finish_save.
                       if (!start_save(normalised_save_path(chosen.path.string())))
                           complete_file_action(FileActionKind::Save, file_outcome::Failed{std::string(kPortalFailed), std::string(kNotSaved)});
                       else if (!m_files.save_ticket)
                           complete_file_action(FileActionKind::Save, file_outcome::Completed{});
                   },
                   [&](kesa_ui::PickCancelled&) { complete_file_action(FileActionKind::Save, file_outcome::Cancelled{}); },
                   [&](kesa_ui::PickFailed& failed) {
                       set_status_message(fmt::format("Couldn't open the save dialog: {}", failed.message));
                       complete_file_action(FileActionKind::Save, file_outcome::Failed{std::string(kPortalFailed), failed.message});
                   },
               },
               *answer);
}

void PdfApp::poll_import_picker() {
    auto answer = take_answer(m_files.import_picker);
    if (!answer) return;
    request_redraw();
    // A cancelled import picker does nothing, since no file action waits on it.
    if (auto* chosen = std::get_if<kesa_ui::PickChosen>(&*answer)) start_import(chosen->path.string());
    if (auto* failed = std::get_if<kesa_ui::PickFailed>(&*answer))
        set_status_message(fmt::format("Couldn't open the import dialog: {}", failed->message));
}

bool PdfApp::start_save(const std::string& path) {
    auto refuse = [&](std::string text) {
        set_status_message(std::move(text));
        return false;
    };
    // Each refusal sets the status and returns false before any ticket exists. The checks run in
    // order: pending composition, raster document, save path, request id, worker, and finally
    // submission.
    if (m_session.pending_composition) return refuse(std::string(kWaitingForPlan));
    if (!m_session.has_raster()) return refuse(std::string(kSaveNeedsWorker));
    if (auto checked = engine::check_save_path(path); !checked)
        return refuse(fmt::format("Save failed: {}", checked.error().message));
    auto save_id = engine::next_request_id();
    if (!save_id) return refuse(fmt::format("Save failed: {}", save_id.error().message));
    // The review's items and the composed page plan go into the ticket along with the target path
    // and request id.
    auto content = std::make_shared<const engine::SaveContent>(engine::save_content_from(m_review.items()));
    engine::SaveTicket ticket{*save_id, m_session.raster_doc, path, std::move(content), m_session.composed.plan};
    if (!m_worker) return refuse(fmt::format("Save failed: {}", kSaveWorkerUnavailable));
    if (auto sent = m_worker->submit(engine::request::Save{ticket}); !sent)
        return refuse(fmt::format("Save failed: {}", sent.error().message));
    // The ticket is stored only after submit succeeds; is_current_save matches the worker's later
    // answers against it.
    m_files.save_ticket = std::move(ticket);
    set_status_message(std::string(kSaving));
    return true;
}

void PdfApp::start_import(const std::string& path) {
    // Only one import runs at a time; a second one is refused with a status message.
    if (m_files.import_ticket) return set_status_message(std::string(kImportInProgress));
    if (!m_session.has_raster()) return set_status_message(std::string(kImportNeedsWorker));
    const std::uint32_t current = m_view.current_page;
    std::optional<std::string> after;
    // The imported pages go after the current page's entry. For page 3 that is pages[2].entry_id;
    // a current page of 0 or one past the end leaves `after` empty.
    if (current >= 1 && current <= m_session.pages.size()) after = m_session.pages[current - 1].entry_id;
    auto fail = [&](std::string_view message) { set_status_message(fmt::format("Import failed: {}", message)); };
    if (!m_worker) return fail(kImportWorkerUnavailable);
    auto request_id = engine::next_request_id();
    if (!request_id) return fail(request_id.error().message);
    engine::ImportRequest fields{m_session.raster_doc, path, *request_id, current, after};
    if (auto sent = m_worker->submit(engine::request::Import{std::move(fields)}); !sent)
        return fail(sent.error().message);
    // The request id kept here lets handle_import_ready and ImportFailed ignore answers to other
    // requests.
    m_files.import_ticket = ImportTicket{*request_id, std::move(after)};
    set_status_message(std::string(kPreparingImport));
}

void PdfApp::handle_file_result(engine::WorkerResult& result) {
    using namespace engine::result;
    const engine::RasterDocId doc = m_session.raster_doc;
    if (auto* ready = std::get_if<ImportReady>(&result)) {
        handle_import_ready(*ready);
    } else if (auto* failed = std::get_if<ImportFailed>(&result)) {
        // A failure for another document is ignored. The message shows even when the ids differ,
        // but only a matching failure frees the import slot.
        if (!m_session.has_raster() || failed->request.document != doc) return;
        if (m_files.import_ticket && m_files.import_ticket->request_id == failed->request.request_id)
            m_files.import_ticket.reset();
        set_status_message(fmt::format("Import failed: {}", failed->message));
    } else if (auto* prepared = std::get_if<SavePrepared>(&result)) {
        handle_save_prepared(*prepared);
    } else if (auto* published = std::get_if<SavePublished>(&result)) {
        if (is_current_save(published->ticket)) finish_save(published->ticket, std::nullopt);
    } else if (auto* save_failed = std::get_if<SaveFailed>(&result)) {
        if (is_current_save(save_failed->ticket)) finish_save(save_failed->ticket, std::move(save_failed->message));
    }
}

void PdfApp::handle_import_ready(engine::result::ImportReady& ready) {
    const auto& ticket = m_files.import_ticket;
    // Only the answer to this document's current import request is taken. The pages wait in
    // ready_import until update_file_flows has a State to dispatch with.
    if (!m_session.has_raster() || ready.request.document != m_session.raster_doc || !ticket ||
        ticket->request_id != ready.request.request_id)
        return;
    m_files.import_ticket.reset();
    m_files.ready_import = import_pages_action(ready.request, ready.prepared);
    request_redraw();
}

// The imported pages join the shared plan after the page the import began
// on; the reader is taken to the first of them once it is composed.
void PdfApp::add_ready_import(kesa_ui::State& state) {
    // The action is moved out and reset before the early return, so a missing document or an empty
    // page list drops it instead of retrying on every frame.
    document::ImportPages action = std::move(*m_files.ready_import);
    m_files.ready_import.reset();
    crdt::Document* doc = state.document();
    if (!doc || action.pages.empty()) return;
    // The first imported page's id is kept, and update_file_flows turns to it once its content is
    // no longer awaited.
    m_files.reveal_entry = action.pages.front().id;
    dispatch(action, state);
    if (m_session.loaded) sync_page_plan(*doc);
    set_status_message(std::string(kImported));
}

// A save or import of the document that was replaced ends with it: their
// answers name the old document, so nothing else would end them.
void PdfApp::forget_document_work() {
    m_files.import_ticket.reset();
    m_files.ready_import.reset();
    m_files.reveal_entry.reset();
    // A pending save is discarded in the worker and its file action ends as failed;
    // complete_file_action does nothing if no Save action is pending.
    if (!m_files.save_ticket) return;
    engine::SaveTicket ticket = std::move(*m_files.save_ticket);
    m_files.save_ticket.reset();
    if (m_worker) (void)m_worker->submit(engine::request::DiscardSave{std::move(ticket)});
    complete_file_action(FileActionKind::Save,
                         file_outcome::Failed{std::string(kPortalFailed), std::string(kSaveAbandoned)});
}

bool PdfApp::is_current_save(const engine::SaveTicket& ticket) const {
    // An answer counts only if a save is pending, the raster document is unchanged, and the ticket
    // names the same save.
    return m_files.save_ticket && m_session.has_raster() && ticket.document == m_session.raster_doc &&
           ticket.same_save(*m_files.save_ticket);
}

void PdfApp::handle_save_prepared(const engine::result::SavePrepared& prepared) {
    if (!is_current_save(prepared.ticket)) return;
    // A prepared save still has to be published by the worker; if that request cannot be sent, the
    // save ends as failed.
    if (!m_worker) return finish_save(prepared.ticket, std::string(kSaveWorkerUnavailable));
    if (auto sent = m_worker->submit(engine::request::PublishSave{prepared.ticket}); !sent)
        finish_save(prepared.ticket, sent.error().message);
}

void PdfApp::finish_save(const engine::SaveTicket& ticket, std::optional<std::string> failure) {
    // The ticket is cleared first, so is_current_save rejects any later answer for this save.
    m_files.save_ticket.reset();
    if (failure) {
        set_status_message(fmt::format("Save failed: {}", *failure));
        complete_file_action(FileActionKind::Save, file_outcome::Failed{std::string(kPortalFailed), std::move(*failure)});
        return;
    }
    set_status_message(fmt::format("Saved annotated PDF to {}", saved_file_label(ticket.target)));
    complete_file_action(FileActionKind::Save, file_outcome::Completed{});
}

}  // namespace pdf_viewer::app
