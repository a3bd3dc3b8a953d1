/*
 * Gives the asynchronous worker client a blocking call: submit a request, then drain results and
 * test each against a predicate until one is accepted or the deadline passes. Results that match
 * nothing stay in m_unclaimed for later waits, so one wait never drops another request's answer.
 */
#include "engine/blocking_client.h"

#include <algorithm>
#include <thread>

namespace pdf_viewer::engine {

BlockingClient::BlockingClient(BlobAccess blobs) : m_client(connect(std::move(blobs))) {}

std::optional<WorkerResult> BlockingClient::wait_for(
    const std::function<bool(const WorkerResult&)>& accept, std::chrono::milliseconds timeout) {
    // The steady clock keeps the deadline immune to wall-clock changes.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Poll quickly at first, then back off so a long wait leaves the CPU to
    // the worker.
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        // New results go behind the older unclaimed ones, so the scan checks them in arrival
        // order.
        for (auto& result : m_client->drain()) m_unclaimed.push_back(std::move(result));
        for (auto it = m_unclaimed.begin(); it != m_unclaimed.end(); ++it) {
            if (accept(*it)) {
                WorkerResult found = std::move(*it);
                // The first accepted result is removed before returning, so it is handed out only
                // once.
                m_unclaimed.erase(it);
                return found;
            }
        }
        // The deadline is tested after a full scan, so a zero timeout still checks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(pause);
        // The pause goes 20, 40, 80, 160, 320, 640 and then stays at 1000 microseconds.
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

std::optional<WorkerResult> BlockingClient::open(const std::filesystem::path& path,
                                                 std::chrono::milliseconds timeout,
                                                 std::optional<base::Secret> password) {
    auto id = next_request_id();
    // If no request id can be had or the submit is refused, nothing is awaited.
    if (!id) return std::nullopt;
    if (!m_client->submit(request::Open{path, *id, std::move(password)})) return std::nullopt;
    return wait_for(
        [&](const WorkerResult& result) {
            // Either Opened or OpenFailed for this id ends the wait; the caller tells them apart
            // by variant.
            if (const auto* opened = std::get_if<result::Opened>(&result)) return opened->request_id == *id;
            if (const auto* failed = std::get_if<result::OpenFailed>(&result)) return failed->request_id == *id;
            return false;
        },
        timeout);
}

}  // namespace pdf_viewer::engine
