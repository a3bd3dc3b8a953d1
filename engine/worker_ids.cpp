/*
 * Hands out process-wide request and client ids from two atomic counters, each starting at 1.
 */
#include "engine/worker_ids.h"

#include <atomic>
#include <limits>

#include "engine/worker_errors.h"

namespace pdf_viewer::engine {

namespace {

std::atomic<std::uint64_t> g_next_request{1};
std::atomic<std::uint64_t> g_next_client{1};

}  // namespace

base::Result<RequestId> next_request_id() {
    constexpr auto kExhausted = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t current = g_next_request.load(std::memory_order_relaxed);
    // The counter is checked before it is incremented, so the largest value is never handed out
    // and the counter never wraps. Relaxed ordering is enough because only uniqueness matters.
    do {
        if (current == kExhausted) return std::unexpected(ids_exhausted_error());
    } while (!g_next_request.compare_exchange_weak(current, current + 1, std::memory_order_relaxed));
    return RequestId{current};
}

// Client ids use a plain fetch_add with no exhaustion check.
ClientId next_client_id() { return ClientId{g_next_client.fetch_add(1, std::memory_order_relaxed)}; }

}  // namespace pdf_viewer::engine
