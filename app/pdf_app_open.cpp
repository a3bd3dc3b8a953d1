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

constexpr std::string_view kWorkerUnavailable = "the PDF worker could not be started";

}  // namespace

void PdfApp::start_open(const std::string& path) {
    using Kind = engine::OpenErrorKind;
    if (!m_worker) return report_open_failure(path, kWorkerUnavailable, Kind::WorkerUnavailable);
    auto request_id = engine::next_request_id();
    if (!request_id) return report_open_failure(path, request_id.error().message, Kind::Other);
    if (auto sent = m_worker->submit(engine::request::Open{path, *request_id}); !sent)
        return report_open_failure(path, sent.error().message, Kind::WorkerUnavailable);
    m_open_ticket = OpenTicket{*request_id, path};
    set_status_message(std::string(kOpeningStatus));
}

void PdfApp::report_open_failure(const std::string& path, std::string_view message,
                                 engine::OpenErrorKind kind) {
    std::string text =
        fmt::format("Could not open {}: {}", std::filesystem::path(path).string(), message);
    spdlog::warn("{}", text);
    if (m_document_loaded)
        set_status_message(std::move(text));
    else
        set_load_error(std::move(text), kind);
}

void PdfApp::drain_worker_results() {
    if (!m_worker) return;
    for (engine::WorkerResult& result : m_worker->drain()) {
        if (auto* opened = std::get_if<engine::result::Opened>(&result)) {
            if (!m_open_ticket || m_open_ticket->request_id != opened->request_id) {
                // Nobody waits for this document any more: let the worker drop it.
                (void)m_worker->submit(engine::request::CancelOpen{opened->request_id});
                continue;
            }
            const std::string path = m_open_ticket->path;
            m_open_ticket.reset();
            m_raster_doc = opened->document();
            m_display_name = opened->open.display_name;
            m_document_path = path;
            m_page_count = opened->open.display.pages.size();
            reset_page_plan(m_page_count, opened->open.backend == engine::Backend::Native);
            m_annotation_record = actions::review_record_descriptor(path);
            m_document_loaded = true;
            m_load_error.reset();
            clear_status_message();
            if (auto kept = m_worker->submit(engine::request::KeepDocument{m_raster_doc}); !kept)
                set_status_message(
                    fmt::format("PDF source activation failed: {}", kept.error().message));
            request_redraw();
        } else if (auto* failed = std::get_if<engine::result::OpenFailed>(&result)) {
            if (!m_open_ticket || m_open_ticket->request_id != failed->request_id) continue;
            const std::string path = m_open_ticket->path;
            m_open_ticket.reset();
            if (m_status_message == kOpeningStatus) clear_status_message();
            report_open_failure(path, failed->message, failed->kind);
        } else if (auto* superseded = std::get_if<engine::result::SupersededOpen>(&result)) {
            if (!m_open_ticket || m_open_ticket->request_id != superseded->open.request_id) continue;
            m_open_ticket.reset();
            request_redraw();
        } else if (auto* applied = std::get_if<engine::result::PlanApplied>(&result)) {
            handle_plan_applied(*applied);
        } else if (auto* plan_failed = std::get_if<engine::result::PlanFailed>(&result)) {
            handle_plan_failed(*plan_failed);
        }
        // Page pictures, text, imports and saves answer requests this
        // application sends once pages are drawn and edited; until then any
        // such result is for a document it does not show and is dropped.
    }
}

}  // namespace pdf_viewer::app
