// PdfApp: the file operations the action framework asks for (Open and
// SaveAs, with a path or through a picker), their outcomes and their cancel.

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "app/pdf_operation.h"
#include "platform/base/overloaded.h"
#include "engine/pdf_worker.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kOpenInProgress = "another PDF open is already in progress";
constexpr std::string_view kSaveInProgress = "another PDF save is already in progress";
constexpr std::string_view kNotOpened = "PDF could not be opened";
constexpr std::string_view kNotSaved = "PDF could not be saved";
constexpr std::string_view kOpenPickerFailed = "PDF picker could not be started";
constexpr std::string_view kSavePickerFailed = "PDF save picker could not be started";

file_outcome::Failed refused(std::string_view message) {
    return {std::string(kFileOperationRefused), std::string(message)};
}

}  // namespace

FileOutcome PdfApp::perform_file_operation(InvocationId invocation, std::string_view type, std::string_view json) {
    auto decoded = decode_operation(type, json);
    if (!decoded) return refused(decoded.error().message);
    if (!*decoded) return file_outcome::NotHandled{};
    spdlog::debug("file operation {}", json);
    const PdfOperation& operation = **decoded;
    if (const auto* open = std::get_if<Open>(&operation))
        return open->path ? open_with_path(invocation, *open->path) : open_with_picker(invocation);
    if (const auto* save = std::get_if<SaveAs>(&operation))
        return save->path ? save_with_path(invocation, *save->path) : save_with_picker(invocation);
    auto applied = apply_view_operation(operation);
    if (!applied) return refused(applied.error().message);
    if (!*applied) return file_outcome::NotHandled{};
    return file_outcome::Completed{};
}

// An open that could not even be sent has already reported why: in the
// status over a shown document, or as the load error.
FileOutcome PdfApp::open_with_path(InvocationId invocation, const std::string& path) {
    if (m_files.pending_kind != FileActionKind::None || m_session.open_ticket) return refused(kOpenInProgress);
    m_files.pending_id = invocation;
    m_files.pending_kind = FileActionKind::Open;
    start_open(path);
    if (m_session.open_ticket) return file_outcome::Pending{};
    m_files.pending_kind = FileActionKind::None;
    const auto& reason = m_session.loaded ? m_status.message : m_status.load_error;
    return refused(reason.value_or(std::string(kNotOpened)));
}

FileOutcome PdfApp::open_with_picker(InvocationId invocation) {
    if (m_files.pending_kind != FileActionKind::None || m_session.open_ticket) return refused(kOpenInProgress);
    m_files.pending_id = invocation;
    m_files.pending_kind = FileActionKind::Open;
    request_open_picker();
    if (m_files.open_picker) return file_outcome::Pending{};
    m_files.pending_kind = FileActionKind::None;
    return refused(kOpenPickerFailed);
}

FileOutcome PdfApp::save_with_path(InvocationId invocation, const std::string& path) {
    if (m_files.pending_kind != FileActionKind::None || m_files.save_ticket) return refused(kSaveInProgress);
    m_files.pending_id = invocation;
    m_files.pending_kind = FileActionKind::Save;
    const bool started = start_save(normalised_save_path(path));
    if (started && m_files.save_ticket) return file_outcome::Pending{};
    m_files.pending_kind = FileActionKind::None;
    if (!started) return refused(kNotSaved);
    return file_outcome::Completed{};
}

FileOutcome PdfApp::save_with_picker(InvocationId invocation) {
    if (m_files.pending_kind != FileActionKind::None || m_files.save_ticket) return refused(kSaveInProgress);
    m_files.pending_id = invocation;
    m_files.pending_kind = FileActionKind::Save;
    request_save_picker();
    if (m_files.save_picker) return file_outcome::Pending{};
    m_files.pending_kind = FileActionKind::None;
    return refused(kSavePickerFailed);
}

std::optional<FileOutcome> PdfApp::poll_file_operation(InvocationId invocation, bool cancel) {
    if (cancel && m_files.pending_kind != FileActionKind::None && m_files.pending_id == invocation) {
        cancel_file_action();
        return file_outcome::Cancelled{std::string(kOperationCancelled), invocation};
    }
    if (!m_files.finished || m_files.finished->first != invocation) return std::nullopt;
    FileOutcome outcome = std::move(m_files.finished->second);
    m_files.finished.reset();
    return outcome;
}

// The pickers close, and the worker drops the open or the prepared save.
void PdfApp::cancel_file_action() {
    m_files.pending_kind = FileActionKind::None;
    m_files.open_picker.reset();
    m_files.save_picker.reset();
    if (m_session.open_ticket) {
        const engine::RequestId request_id = m_session.open_ticket->request_id;
        m_session.open_ticket.reset();
        if (m_status.message == kOpeningStatus) clear_status_message();
        if (m_worker) (void)m_worker->submit(engine::request::CancelOpen{request_id});
    }
    if (m_files.save_ticket) {
        engine::SaveTicket ticket = std::move(*m_files.save_ticket);
        m_files.save_ticket.reset();
        if (m_worker) (void)m_worker->submit(engine::request::DiscardSave{std::move(ticket)});
    }
    request_redraw();
}

// What the pending file action ends with: success, a failure after it was
// accepted, or the user's cancel of the picker. Only an action of `kind`
// ends: an open from the keyboard does not answer a pending save.
void PdfApp::complete_file_action(FileActionKind kind, FileOutcome outcome) {
    if (m_files.pending_kind == FileActionKind::None || m_files.pending_kind != kind) return;
    m_files.pending_kind = FileActionKind::None;
    if (auto* cancelled = std::get_if<file_outcome::Cancelled>(&outcome))
        *cancelled = {std::string(kSelectionCancelled), m_files.pending_id};
    m_files.finished = std::pair{m_files.pending_id, std::move(outcome)};
}

// An open from a picker that could not be sent: it has reported why.
void PdfApp::complete_open_action() {
    const auto& reason = m_session.loaded ? m_status.message : m_status.load_error;
    complete_file_action(FileActionKind::Open,
                         file_outcome::Failed{std::string(kPortalFailed), reason.value_or(std::string(kNotOpened))});
}

}  // namespace pdf_viewer::app
