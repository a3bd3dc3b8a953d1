#pragma once
// The saved form of a document: one or more chunks, each holding a run of
// changes in causal order, compressed.
//
//   chunk   = "PVDC" | version 1 | method | payload length | stored length
//             | stored bytes
//   method  = 0: the payload as is (small chunks that deflate would grow)
//             1: the payload compressed with zlib
//   payload = actor count | actors | external dep count | hashes (32 bytes)
//             | change count | changes | head count | heads (32 bytes)
//   change  = author | seq delta | start_op delta | dep count | dep codes
//             | op count | ops (PackedOpWriter)
//
// A dep code is 2 * back (the change `back + 1` places earlier in the chunk)
// or 2 * k + 1 (the k-th external hash). Hashes are not stored for changes in
// the chunk: decoding re-encodes each change and hashes it, and the chunk's
// heads, stored last, must match, which checks every change in it (a change's
// hash covers its deps, so any damage reaches a head).
//
// Decoding is pure (it needs nothing of the document it is loaded into), so
// it can run on another thread while the document applies earlier chunks.

#include <optional>
#include <span>
#include <vector>

#include "platform/crdt/byte_io.h"
#include "platform/crdt/op.h"

namespace crdt {

// Wraps a payload in a chunk, compressed when that makes it smaller.
Bytes frame_chunk(const Bytes& payload);

// One change of a decoded chunk. Actor numbers in `data` index the chunk's
// own actor table.
struct LoadedChange {
    ChangeHash hash;
    Bytes bytes;  // the exchange form, whose SHA-256 is `hash`
    ChangeData data;
};

struct DecodedChunk {
    std::span<const std::uint8_t> framed;  // the whole chunk, borrowed from the loaded bytes
    std::vector<Bytes> actors;             // unique actor ids
    std::vector<LoadedChange> changes;     // in the chunk's order
};

// Reads the chunks of saved bytes one after the other.
class SavedChunkReader {
public:
    explicit SavedChunkReader(std::span<const std::uint8_t> bytes) : m_in(bytes) {}
    // The next chunk decoded and checked; nullopt after the last one. Errors
    // name the chunk ("chunk 2: …").
    base::Result<std::optional<DecodedChunk>> next();

private:
    ByteReader m_in;
    std::size_t m_index = 0;
};

}  // namespace crdt
