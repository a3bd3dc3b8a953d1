#pragma once
// Hands out the decoded chunks of saved bytes in order. When the bytes hold
// several chunks, a helper thread decodes ahead (inflating, re-encoding and
// hashing each change) while the caller applies the chunks already handed
// out, so loading a long history costs about the larger of the two halves
// instead of their sum. The helper runs at most kAhead chunks ahead, and
// stops at the first error or when the pipeline is destroyed.
// Thread: the owner's; the helper touches only the bytes and its queue.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/crdt/saved_chunk.h"

namespace crdt {

class ChunkPipeline {
public:
    // `bytes` must outlive the pipeline.
    explicit ChunkPipeline(std::span<const std::uint8_t> bytes);
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // The next chunk; nullopt after the last. After an error, no more.
    base::Result<std::optional<DecodedChunk>> next();
    // Ops the caller is done with: freed by the helper, which allocated
    // them (freeing memory of another thread's malloc arena from this one
    // costs more than all the decoding).
    void release(std::vector<std::vector<Op>> spent);

private:
    using Item = base::Result<std::optional<DecodedChunk>>;
    static constexpr std::size_t kAhead = 2;
    // Below this many bytes a helper thread costs more than it saves.
    static constexpr std::size_t kThreadFrom = 64 * 1024;

    void decode_ahead();
    static bool ends_run(const Item& item) { return !item || !*item; }

    SavedChunkReader m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_ready;  // guarded by m_mutex
    std::vector<std::vector<Op>> m_spent;  // guarded by m_mutex
    bool m_stop = false;       // guarded by m_mutex
    bool m_finished = false;   // the owner has taken the last item
    std::thread m_helper;
};

}  // namespace crdt
