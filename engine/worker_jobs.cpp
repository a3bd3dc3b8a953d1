/*
 * Runs the worker's jobs by dispatching on the request variant held in Job::work. It keeps each
 * client's open raster documents in m_documents, keyed by the RasterDocId that raster_doc_of
 * derives from the open's request id, and keeps prepared saves in m_saves. Rendering, text
 * extraction, plan application, saving and importing all find their document there, so an Open for
 * that document must come first. Save must come before PublishSave. run wraps run_job so that a
 * thrown exception becomes a failure result instead of escaping.
 */
#include "engine/worker_jobs.h"

#include <spdlog/spdlog.h>

#include "engine/import_job.h"
#include "engine/open_document.h"
#include "platform/base/overloaded.h"
#include "engine/page_plan_apply.h"
#include "engine/pdfium_document.h"
#include "engine/worker_errors.h"

namespace pdf_viewer::engine {

namespace {

// The failure result of a job that threw: the job's own failure kind with
// the exception's text, pages under the document's plan `plan`. Jobs without
// results end silently.
std::optional<WorkerResult> failure_result(const Job& job, std::string message, RequestId plan) {
    // The message is moved into whichever failure variant matches the job. Requests such as
    // KeepDocument, CancelOpen, DiscardSave and CloseClient reach the generic lambda.
    return std::visit(
        base::Overloaded{
            [&](const request::Open& r) -> std::optional<WorkerResult> {
                return result::OpenFailed{r.request_id, std::move(message), OpenErrorKind::Other};
            },
            [&](const request::RenderPage& r) -> std::optional<WorkerResult> {
                return result::RenderFailed{r.document, r.slot, r.width, std::move(message), plan};
            },
            [&](const request::ExtractText& r) -> std::optional<WorkerResult> {
                return result::TextFailed{r.document, r.slot, std::move(message), plan};
            },
            [&](const request::ApplyPagePlan& r) -> std::optional<WorkerResult> {
                return result::PlanFailed{r.document, r.plan_id, std::move(message)};
            },
            [&](const request::Save& r) -> std::optional<WorkerResult> {
                return result::SaveFailed{r.ticket, std::move(message)};
            },
            [&](const request::PublishSave& r) -> std::optional<WorkerResult> {
                return result::SaveFailed{r.ticket, std::move(message)};
            },
            [&](const request::Import& r) -> std::optional<WorkerResult> {
                return result::ImportFailed{r.fields, std::move(message)};
            },
            [](const auto&) -> std::optional<WorkerResult> { return std::nullopt; },
        },
        job.work);
}

}  // namespace

WorkerJobs::WorkerJobs() = default;
WorkerJobs::~WorkerJobs() = default;

// The lookup is read-only, so unlike the operator[] uses in run_job it never creates an empty
// per-client map.
RasterDocument* WorkerJobs::find_document(ClientId client, RasterDocId document) {
    auto per_client = m_documents.find(client);
    if (per_client == m_documents.end()) return nullptr;
    auto it = per_client->second.find(document);
    return it == per_client->second.end() ? nullptr : it->second.get();
}

// Only RenderPage and ExtractText name a document here. For any other job the lookup uses a
// default RasterDocId, and failure_result ignores the plan for those jobs anyway. A missing
// document gives an empty RequestId.
RequestId WorkerJobs::plan_of(ClientId client, const Job& job) {
    RasterDocId document;
    if (const auto* render = std::get_if<request::RenderPage>(&job.work)) document = render->document;
    if (const auto* text = std::get_if<request::ExtractText>(&job.work)) document = text->document;
    const RasterDocument* found = find_document(client, document);
    return found ? found->plan() : RequestId{};
}

// plan_of runs after the throw, so it reports the document's plan as it stands then. A failed
// ApplyPagePlan has not yet changed that plan.
std::optional<WorkerResult> WorkerJobs::run(Job& job, const BlobAccess& blobs) {
    try {
        return run_job(job.client, job, blobs);
    } catch (const std::exception& error) {
        spdlog::error("PDF worker job failed: {}", error.what());
        return failure_result(job, error.what(), plan_of(job.client, job));
    } catch (...) {
        spdlog::error("PDF worker job failed with an unknown error");
        return failure_result(job, "the PDF worker job failed", plan_of(job.client, job));
    }
}

std::optional<WorkerResult> WorkerJobs::run_job(ClientId client, Job& job, const BlobAccess& blobs) {
    return std::visit(
        base::Overloaded{
            [&](request::Open& open) -> std::optional<WorkerResult> {
                auto opened = open_document(open.path, open.password ? &*open.password : nullptr);
                // The password is cleared right after the attempt, success or not, so the job no
                // longer holds it.
                open.password.reset();
                if (!opened)
                    return result::OpenFailed{open.request_id, std::move(opened.error().message),
                                              opened.error().kind};
                // Only an open that produced a raster document registers one, and it replaces any
                // entry with the same id.
                if (opened->raster)
                    m_documents[client][raster_doc_of(open.request_id)] = std::move(opened->raster);
                return result::Opened{open.request_id, std::move(opened->result)};
            },
            [&](request::KeepDocument& keep) -> std::optional<WorkerResult> {
                auto& documents = m_documents[client];
                // Every other document of the client is dropped. If keep.document is not present,
                // the client is left with none.
                std::erase_if(documents, [&](const auto& entry) { return entry.first != keep.document; });
                return std::nullopt;
            },
            [&](request::CancelOpen& cancel) -> std::optional<WorkerResult> {
                // Erasing an id that was never registered does nothing.
                m_documents[client].erase(raster_doc_of(cancel.request_id));
                return std::nullopt;
            },
            [&](request::RenderPage& render) -> std::optional<WorkerResult> {
                RasterDocument* document = find_document(client, render.document);
                if (document == nullptr)
                    return result::RenderFailed{render.document, render.slot, render.width,
                                                std::string(kDocumentNotActive), {}};
                auto rendered = document->render(render.slot, render.width);
                // A failed render carries an empty message but still names the document's current
                // plan.
                if (!rendered)
                    return result::RenderFailed{render.document, render.slot, render.width, {}, document->plan()};
                return result::PagePicture{render.document, render.slot, render.width,
                                           std::move(rendered->picture), document->plan()};
            },
            [&](request::ExtractText& text) -> std::optional<WorkerResult> {
                RasterDocument* document = find_document(client, text.document);
                if (document == nullptr)
                    return result::TextFailed{text.document, text.slot, std::string(kDocumentNotActive), {}};
                // Extraction has no failure path here: whatever document->text returns is passed
                // on.
                return result::PageText{text.document, text.slot, document->text(text.slot), document->plan()};
            },
            [&](request::ApplyPagePlan& plan) -> std::optional<WorkerResult> {
                RasterDocument* document = find_document(client, plan.document);
                if (document == nullptr)
                    return result::PlanFailed{plan.document, plan.plan_id, std::string(kDocumentNotActive)};
                auto pages = apply_page_plan(*document, plan.entries, blobs);
                if (!pages) return result::PlanFailed{plan.document, plan.plan_id, pages.error().message};
                // The plan id is recorded only after a successful apply, so a failed apply leaves
                // results tagged with the old plan.
                document->set_plan(plan.plan_id);
                return result::PlanApplied{plan.document, plan.plan_id, std::move(*pages)};
            },
            [&](request::Save& save) -> std::optional<WorkerResult> {
                RasterDocument* document = find_document(client, save.ticket.document);
                if (document == nullptr)
                    return result::SaveFailed{save.ticket, std::string(kDocumentNotActive)};
                auto prepared = prepare_save(*document, save.ticket, blobs,
                                             save.protection ? &*save.protection : nullptr);
                // The protection settings are cleared after preparing, just as the password is
                // after an open.
                save.protection.reset();
                if (!prepared) return result::SaveFailed{save.ticket, prepared.error().message};
                // The prepared save stays with this client until PublishSave, DiscardSave or
                // CloseClient.
                m_saves.keep(client, std::move(*prepared));
                return result::SavePrepared{save.ticket};
            },
            [&](request::PublishSave& publish) -> std::optional<WorkerResult> {
                auto published = m_saves.publish(client, publish.ticket);
                if (!published) return result::SaveFailed{publish.ticket, published.error().message};
                return result::SavePublished{publish.ticket};
            },
            [&](request::DiscardSave& discard) -> std::optional<WorkerResult> {
                m_saves.discard(client, discard.ticket);
                return std::nullopt;
            },
            [&](request::Import& import) -> std::optional<WorkerResult> {
                RasterDocument* document = find_document(client, import.fields.document);
                if (document == nullptr)
                    return result::ImportFailed{import.fields, std::string(kDocumentNotActive)};
                // The import borrows the PDFium library of the document's first source, so the
                // document must have at least one source.
                const PdfiumLibrary& library = document->sources().front().document->library();
                auto prepared = run_import(import.fields.path, library, blobs);
                if (!prepared) return result::ImportFailed{import.fields, prepared.error().message};
                return result::ImportReady{import.fields, std::move(*prepared)};
            },
            [&](CloseClient&) -> std::optional<WorkerResult> {
                // Closing a client drops its prepared saves and all its documents. Nothing is
                // returned.
                m_saves.close(client);
                m_documents.erase(client);
                return std::nullopt;
            },
        },
        job.work);
}

}  // namespace pdf_viewer::engine
