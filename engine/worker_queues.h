#pragma once
// The worker's shared state: the job queues and lanes, the stopped clients
// and the undrained results, with the rules for submitting, taking jobs,
// posting results and draining. Not thread-safe by itself: PdfWorker holds
// its one mutex around every call. Kept apart from the thread so the rules
// can be exercised step by step.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/worker_messages.h"

namespace pdf_viewer::engine {

// Tears down every document and prepared save of a closed client.
struct CloseClient {};

struct Job {
    ClientId client;
    std::variant<request::Open, request::KeepDocument, request::CancelOpen, request::RenderPage,
                 request::ExtractText, request::ApplyPagePlan, request::Save, request::Import,
                 request::PublishSave, request::DiscardSave, CloseClient>
        work;
};

class WorkerQueues {
public:
    static constexpr std::size_t kMaxQueuedJobs = 32;       // per FIFO
    static constexpr std::size_t kSmallResultGate = 62;     // undrained small results per client
    static constexpr std::size_t kMaxLargeResults = 64;
    static constexpr std::size_t kMaxLargeResultBytes = 33'554'432;  // 32 MiB

    // Applies the submission rules. Errors: unavailable (start error set),
    // stopped, queue full. Render widths are normalised here.
    base::Status submit(ClientId client, Request request);

    // Marks the client stopped, removes its queued work and undrained
    // results, and queues its teardown. Idempotent.
    void close(ClientId client);
    bool is_stopped(ClientId client) const { return m_stopped.contains(client); }

    // The next job in service order, or nullopt when there is none.
    std::optional<Job> take_next();

    // Files a finished job's result under its client (dropped when the client
    // is stopped; large results are bounded as described in post_large).
    void post(ClientId client, WorkerResult result);

    // Removes and returns this client's results: small ones first, then large,
    // each in the order they were posted.
    std::vector<WorkerResult> drain(ClientId client);

    // The teardown of `client` has run: it may leave the stopped set.
    void finish_close(ClientId client) { m_stopped.erase(client); }

    void set_start_error(std::string error) { m_start_error = std::move(error); }

    // The process is exiting: queued work and undrained results are dropped,
    // every later submission fails with "stopped" and take_next() finds
    // nothing more. Irreversible.
    void shut_down();
    bool is_shut_down() const { return m_shut_down; }

    // What a submission through a closed handle fails with: unavailable when
    // the thread never started, else stopped.
    base::Error closed_client_error() const;

    std::size_t large_result_bytes() const { return m_large_bytes; }

private:
    struct Posted {
        ClientId client;
        WorkerResult result;
        std::size_t bytes = 0;
    };

    // A lane keeps one pending request per client in first-come order; a
    // newer request replaces the pending one in place.
    template <class R>
    struct Lane {
        std::deque<ClientId> order;
        std::map<ClientId, R> pending;

        // Returns the replaced request, if any.
        std::optional<R> store(ClientId client, R request);
        std::optional<std::pair<ClientId, R>> take();
        void remove(ClientId client);
    };

    std::size_t small_results_of(ClientId client) const;
    void post_large(ClientId client, WorkerResult result);
    void purge_page_jobs(ClientId client);
    void recompute_large_bytes();

    std::optional<std::string> m_start_error;
    bool m_shut_down = false;
    std::set<ClientId> m_stopped;
    std::deque<Job> m_priority;
    std::deque<Job> m_render;
    std::deque<Job> m_text;
    bool m_render_turn = true;
    Lane<request::Open> m_open_lane;
    Lane<request::ApplyPagePlan> m_plan_lane;
    Lane<request::Save> m_save_lane;
    Lane<request::Import> m_import_lane;
    std::deque<ClientId> m_close_lane;
    std::deque<Posted> m_small;
    std::deque<Posted> m_large;
    std::size_t m_large_bytes = 0;
};

}  // namespace pdf_viewer::engine
