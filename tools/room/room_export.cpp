/*
 * Writes a review out as a flattened PDF without a window. It loads the review record from the
 * room, turns its projections into save content, opens the PDF on a blocking worker, applies the
 * page plan when one exists, then saves in two phases, prepare and then publish. Each worker step
 * is awaited against the same time limit, and a worker failure's message becomes the returned
 * error. One save ticket is built and passed to both phases.
 */
#include "tools/room/room_export.h"

#include <fmt/format.h>

#include <chrono>

#include "actions/review_record.h"
#include "document/page_plan.h"
#include "document/projections.h"
#include "engine/blocking_client.h"
#include "engine/save_content.h"
#include "engine/save_staging.h"
#include "platform/store/record_loader.h"

namespace pdf_viewer::tools {

namespace {

using namespace pdf_viewer::engine;

// Long enough for the largest document the viewer opens.
constexpr auto kStepLimit = std::chrono::minutes(10);

// Used when a wait ends without any result; `step` names the request in the message.
base::Error no_answer(std::string_view step) {
    return {base::ErrorKind::Failed, fmt::format("the PDF worker did not answer the {}", step)};
}

// Waits for the first worker result that is either Done or Failed, up to kStepLimit. A Failed
// result becomes an error carrying its message, and a Done result is returned whole for the caller
// to ignore or inspect.
template <class Done, class Failed>
base::Result<WorkerResult> await(BlockingClient& worker, std::string_view step) {
    auto answer = worker.wait_for(
        [](const WorkerResult& r) {
            return std::holds_alternative<Done>(r) || std::holds_alternative<Failed>(r);
        },
        kStepLimit);
    if (!answer) return std::unexpected(no_answer(step));
    if (const auto* failed = std::get_if<Failed>(&*answer))
        return base::fail(base::ErrorKind::Failed, "{}", failed->message);
    return *answer;
}

// Reading the log from zero fetches all of it. A record with neither a snapshot nor rows is
// reported as NotFound, naming the normalised path and the record id, rather than loaded as an
// empty review.
base::Result<crdt::Document> load_review(persist::RoomBackend& room, const std::filesystem::path& pdf) {
    const record::RecordId id = actions::annotation_record_id(pdf);
    auto tail = TRY(room.read_log(id, 0));
    if (!tail.snapshot && tail.rows.empty())
        return base::fail(base::ErrorKind::NotFound, "{} has no review in this room (record {})",
                          record::normalise(pdf), id.value);
    return persist::load_record_document(std::move(tail), crdt::Document().actor_id());
}

// A document opened by any backend other than the native one is refused even though the open
// itself succeeded, since only that backend can save annotations.
base::Result<RasterDocId> open_native(BlockingClient& worker, const std::filesystem::path& pdf) {
    auto answer = worker.open(pdf, kStepLimit);
    if (!answer) return std::unexpected(no_answer("open"));
    if (const auto* failed = std::get_if<result::OpenFailed>(&*answer))
        return base::fail(base::ErrorKind::Failed, "{}", failed->message);
    const auto& opened = std::get<result::Opened>(*answer);
    if (opened.open.backend != Backend::Native)
        return base::fail(base::ErrorKind::Unsupported, "Saving annotations needs the pdfium backend");
    return opened.document();
}

}  // namespace

base::Status export_review(persist::RoomBackend& room, std::shared_ptr<vdoc::blobstore::BlobStore> blobs,
                           const std::filesystem::path& pdf, const std::filesystem::path& out,
                           std::FILE* report) {
    // The output path is checked before the review is loaded or the worker started, so a bad
    // destination fails without any PDF work.
    TRY_STATUS(check_save_path(out));
    const crdt::Document review = TRY(load_review(room, pdf));
    const std::vector<document::PagePlanEntry> plan = document::read_page_plan(review);
    auto content = std::make_shared<const SaveContent>(save_content_from(document::read_projections(review)));

    // Without a blob store the worker gets an empty BlobAccess.
    BlockingClient worker(blobs ? blob_access_from(std::move(blobs)) : BlobAccess{});
    const RasterDocId document = TRY(open_native(worker, pdf));
    // A review whose plan was never seeded shows the file's own pages.
    if (!plan.empty()) {
        // Every request submitted to the worker takes a fresh request id.
        const RequestId plan_id = TRY(next_request_id());
        TRY_STATUS(worker.client().submit(request::ApplyPagePlan{document, plan_id, plan}));
        TRY((await<result::PlanApplied, result::PlanFailed>(worker, "page plan")));
    }
    const SaveTicket ticket{TRY(next_request_id()), document, out, content};
    TRY_STATUS(worker.client().submit(request::Save{ticket}));
    // Publish is submitted only after the prepare phase answered SavePrepared; a SaveFailed from
    // either phase ends the export with its message.
    TRY((await<result::SavePrepared, result::SaveFailed>(worker, "save")));
    TRY_STATUS(worker.client().submit(request::PublishSave{ticket}));
    TRY((await<result::SavePublished, result::SaveFailed>(worker, "publish")));
    // The counts come from the save content built from the review, not from what the worker
    // reports.
    fmt::print(report, "{}: {} annotations, {} comments, {} signatures\n", out.string(),
               content->annotations.size(), content->comments.size(), content->signatures.size());
    return {};
}

}  // namespace pdf_viewer::tools
