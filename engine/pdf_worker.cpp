#include "engine/pdf_worker.h"

#include <pthread.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/worker_jobs.h"
#include "engine/worker_queues.h"

namespace pdf_viewer::engine {

// Everything the UI threads and the worker share, under one mutex.
struct WorkerShared {
    std::mutex mutex;
    std::condition_variable wake;
    WorkerQueues queues;
    std::map<ClientId, BlobAccess> blobs;
};

namespace {

void run_worker(WorkerShared& shared) {
    pthread_setname_np(pthread_self(), "pdf-source");
    WorkerJobs jobs;  // worker-private: documents and prepared saves per client
    for (;;) {
        std::optional<Job> job;
        BlobAccess blobs;
        {
            std::unique_lock lock(shared.mutex);
            shared.wake.wait(lock, [&] {
                job = shared.queues.take_next();
                return job.has_value();
            });
            if (auto it = shared.blobs.find(job->client); it != shared.blobs.end()) blobs = it->second;
        }
        // No PDF work runs under the mutex.
        std::optional<WorkerResult> result = jobs.run(*job, blobs);
        std::lock_guard lock(shared.mutex);
        if (result) shared.queues.post(job->client, std::move(*result));
        if (std::holds_alternative<CloseClient>(job->work)) {
            shared.queues.finish_close(job->client);
            shared.blobs.erase(job->client);
        }
    }
}

WorkerShared& worker_shared() {
    // Created with the first client and never destroyed: the thread may still
    // be waiting on it while the process exits.
    static WorkerShared* const shared = [] {
        auto* state = new WorkerShared;
        try {
            std::thread(run_worker, std::ref(*state)).detach();
        } catch (const std::exception& error) {
            spdlog::error("the PDF worker thread did not start: {}", error.what());
            state->queues.set_start_error(error.what());
        }
        return state;
    }();
    return *shared;
}

}  // namespace

std::unique_ptr<PdfClient> connect(BlobAccess blobs) {
    WorkerShared& shared = worker_shared();
    ClientId id = next_client_id();
    {
        std::lock_guard lock(shared.mutex);
        shared.blobs.emplace(id, std::move(blobs));
    }
    return std::unique_ptr<PdfClient>(new PdfClient(&shared, id));
}

PdfClient::~PdfClient() { close(); }

base::Status PdfClient::submit(Request request) {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_closed) return std::unexpected(m_shared->queues.closed_client_error());
        TRY_STATUS(m_shared->queues.submit(m_id, std::move(request)));
    }
    m_shared->wake.notify_one();
    return {};
}

std::vector<WorkerResult> PdfClient::drain() {
    std::vector<WorkerResult> results;
    {
        std::lock_guard lock(m_shared->mutex);
        results = m_shared->queues.drain(m_id);
    }
    m_shared->wake.notify_all();
    return results;
}

void PdfClient::close() {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_closed) return;
        m_closed = true;
        m_shared->queues.close(m_id);
    }
    m_shared->wake.notify_one();
}

}  // namespace pdf_viewer::engine
