/*
 * Runs the decoding of saved chunks either on the caller's thread or on one helper thread. The
 * helper keeps up to kAhead results queued under a mutex and waits on one condition variable,
 * which signals both queue space and stop. Ops the caller has finished with are handed back so the
 * helper frees them.
 */
#include "platform/crdt/chunk_pipeline.h"

#include <system_error>

namespace crdt {

ChunkPipeline::ChunkPipeline(std::span<const std::uint8_t> bytes) : m_reader(bytes) {
    // Small inputs never start a helper, so next() then decodes inline.
    if (bytes.size() < kThreadFrom) return;
    try {
        m_helper = std::thread([this] { decode_ahead(); });
    } catch (const std::system_error&) {
        // No thread to be had: next() decodes on the caller's thread.
    }
}

ChunkPipeline::~ChunkPipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_helper.joinable()) m_helper.join();
}

void ChunkPipeline::decode_ahead() {
    for (;;) {
        std::vector<std::vector<Op>> spent;
        {
            std::unique_lock lock(m_mutex);
            // Sleeps while kAhead items are queued; next() notifies after taking one, and the
            // destructor notifies after setting m_stop.
            m_changed.wait(lock, [&] { return m_stop || m_ready.size() < kAhead; });
            if (m_stop) return;
            spent.swap(m_spent);
        }
        // The returned ops are freed outside the lock, so the owner never waits on that work.
        spent.clear();
        Item item = m_reader.next();
        const bool last = ends_run(item);
        {
            std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(item));
        }
        m_changed.notify_all();
        // After an error or the end item nothing more is decoded, which matches the owner setting
        // m_finished on the same item.
        if (last) return;
    }
}

void ChunkPipeline::release(std::vector<std::vector<Op>> spent) {
    // With no helper, or once the run has ended, nobody would drain m_spent, so the ops are freed
    // here instead.
    if (!m_helper.joinable() || m_finished) return;  // freed here, on return
    std::lock_guard lock(m_mutex);
    m_spent.insert(m_spent.end(), std::make_move_iterator(spent.begin()), std::make_move_iterator(spent.end()));
}

base::Result<std::optional<DecodedChunk>> ChunkPipeline::next() {
    if (m_finished) return std::optional<DecodedChunk>();
    Item item = [&]() -> Item {
        if (!m_helper.joinable()) return m_reader.next();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_ready.empty(); });
        Item front = std::move(m_ready.front());
        m_ready.pop_front();
        return front;
    }();
    m_changed.notify_all();
    m_finished = ends_run(item);
    return item;
}

}  // namespace crdt
