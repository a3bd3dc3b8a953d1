#include "engine/pdf_worker.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/pdfium_library.h"
#include "engine/pending_saves.h"
#include "engine/worker_jobs.h"
#include "engine/worker_queues.h"

namespace pdf_viewer::engine {

// Everything the UI threads and the worker share, under one mutex.
struct WorkerShared {
    std::mutex mutex;
    std::condition_variable wake;
    WorkerQueues queues;
    std::map<ClientId, BlobAccess> blobs;
    std::thread thread;  // joined by shut_down_worker()
};

namespace {

// Set once the worker state exists, for the shutdown at exit.
std::atomic<WorkerShared*> g_worker{nullptr};

// Exit handlers and static destructors run in reverse order of their
// registration, so the shutdown must be registered after everything the
// worker touches: the logger here, and PDFium, whose own static objects are
// registered when the first open loads it.
void register_shutdown_at_exit() {
    spdlog::default_logger_raw();
    std::atexit(shut_down_worker);
}

// Returns when the queues shut down; leaving the loop destroys `jobs`, which
// closes every document still open.
void run_worker(WorkerShared& shared) {
    pthread_setname_np(pthread_self(), "pdf-source");
    // Before any job: private directories of saves whose process died.
    remove_abandoned_saves();
    WorkerJobs jobs;  // worker-private: documents and prepared saves per client
    bool pdfium_loaded = false;
    for (;;) {
        std::optional<Job> job;
        BlobAccess blobs;
        {
            std::unique_lock lock(shared.mutex);
            shared.wake.wait(lock, [&] {
                job = shared.queues.take_next();
                return job.has_value() || shared.queues.is_shut_down();
            });
            if (!job) return;
            if (auto it = shared.blobs.find(job->client); it != shared.blobs.end()) blobs = it->second;
        }
        // No PDF work runs under the mutex.
        std::optional<WorkerResult> result = jobs.run(*job, blobs);
        if (!pdfium_loaded && std::holds_alternative<request::Open>(job->work) && native_backend()) {
            pdfium_loaded = true;
            register_shutdown_at_exit();
        }
        // A closed client's blob access is released after the mutex: it may
        // hold the last reference to a room, whose teardown must not run
        // under the lock every UI thread takes.
        BlobAccess released;
        {
            std::lock_guard lock(shared.mutex);
            if (result) shared.queues.post(job->client, std::move(*result));
            if (std::holds_alternative<CloseClient>(job->work)) {
                shared.queues.finish_close(job->client);
                if (auto it = shared.blobs.find(job->client); it != shared.blobs.end()) {
                    released = std::move(it->second);
                    shared.blobs.erase(it);
                }
            }
        }
    }
}

WorkerShared& worker_shared() {
    // Created with the first client and never destroyed: client handles that
    // outlive the shutdown at exit still lock its mutex when they close.
    static WorkerShared* const shared = [] {
        auto* state = new WorkerShared;
        try {
            state->thread = std::thread(run_worker, std::ref(*state));
        } catch (const std::exception& error) {
            spdlog::error("the PDF worker thread did not start: {}", error.what());
            state->queues.set_start_error(error.what());
        }
        g_worker.store(state, std::memory_order_release);
        register_shutdown_at_exit();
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

void shut_down_worker() {
    WorkerShared* shared = g_worker.load(std::memory_order_acquire);
    if (shared == nullptr) return;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->queues.is_shut_down()) return;
        shared->queues.shut_down();
    }
    shared->wake.notify_all();
    if (shared->thread.joinable()) {
        if (shared->thread.get_id() == std::this_thread::get_id()) {
            shared->thread.detach();  // exit() called from a job: nothing to wait for
            return;
        }
        shared->thread.join();
    }
    release_native_backend();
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
