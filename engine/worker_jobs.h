#pragma once
// The worker's private state and the work behind each job. Thread: worker only.

#include <map>
#include <memory>
#include <optional>

#include "engine/blob_access.h"
#include "engine/raster_document.h"
#include "engine/save_job.h"
#include "engine/worker_queues.h"

namespace pdf_viewer::engine {

class WorkerJobs {
public:
    WorkerJobs();
    ~WorkerJobs();

    // Runs one job and returns its result, if the job has one. Never throws:
    // any failure inside a job becomes that job's failure result.
    std::optional<WorkerResult> run(Job& job, const BlobAccess& blobs);

private:
    RasterDocument* find_document(ClientId client, RasterDocId document);
    // The plan of the document a page job names; none when it has none.
    RequestId plan_of(ClientId client, const Job& job);
    std::optional<WorkerResult> run_job(ClientId client, Job& job, const BlobAccess& blobs);

    // Raster documents per client, keyed by the id of the Open that made them.
    std::map<ClientId, std::map<RasterDocId, std::unique_ptr<RasterDocument>>> m_documents;
    // Saves written and waiting for Publish save or Discard save. Declared
    // after the documents, so they are dropped first at teardown.
    PreparedSaves m_saves;
};

}  // namespace pdf_viewer::engine
