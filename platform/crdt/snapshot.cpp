// Saving and loading the whole document: the history is written as chunks
// (see saved_chunk.h) and read back through a pipeline that decodes the
// next chunk while this thread applies the one before.
#include <algorithm>

#include "platform/crdt/chunk_pipeline.h"
#include "platform/crdt/document_state.h"
#include "platform/crdt/op_codec.h"

namespace crdt {

Bytes Document::State::encode_snapshot(std::size_t from, std::size_t to) const {
    Bytes payload;
    ByteWriter w(payload);
    w.uvarint(actors.size());
    for (const Bytes& a : actors) w.blob(a);

    std::vector<ChangeHash> external;
    std::unordered_map<ChangeHash, std::uint32_t, HashOfHash> external_index;
    for (std::size_t i = from; i < to; ++i)
        for (std::uint32_t at : deps_of(i))
            if (at < from && external_index.emplace(history[at].hash, external.size()).second)
                external.push_back(history[at].hash);
    w.uvarint(external.size());
    for (const ChangeHash& h : external) w.raw(h);

    w.uvarint(to - from);
    std::vector<std::uint64_t> seq_in_chunk(actors.size(), 0);
    std::uint64_t prev_end = 0;
    std::vector<bool> depended(to - from, false);
    PackedOpWriter ops_out;
    for (std::size_t i = from; i < to; ++i) {
        const ChangeData& c = history_data[i];
        std::vector<Op> dropped = c.ops.empty() ? ops_of(i) : std::vector<Op>();
        const std::vector<Op>& ops = c.ops.empty() ? dropped : c.ops;
        w.uvarint(c.author);
        w.svarint(static_cast<std::int64_t>(c.seq - (seq_in_chunk[c.author] + 1)));
        seq_in_chunk[c.author] = c.seq;
        w.svarint(static_cast<std::int64_t>(c.start_op - (prev_end + 1)));
        prev_end = c.start_op + ops.size() - 1;
        w.uvarint(deps_of(i).size());
        for (std::uint32_t at : deps_of(i)) {
            if (at >= from) {
                w.uvarint(2 * static_cast<std::uint64_t>(i - at - 1));
                depended[at - from] = true;
            } else {
                w.uvarint(2 * static_cast<std::uint64_t>(external_index.at(history[at].hash)) + 1);
            }
        }
        w.uvarint(ops.size());
        for (std::size_t k = 0; k < ops.size(); ++k) ops_out.write(w, ops[k], c.start_op + k);
    }
    std::vector<ChangeHash> chunk_heads;
    for (std::size_t i = from; i < to; ++i)
        if (!depended[i - from]) chunk_heads.push_back(history[i].hash);
    w.uvarint(chunk_heads.size());
    for (const ChangeHash& h : chunk_heads) w.raw(h);

    return frame_chunk(payload);
}

void Document::State::seal_full_chunks() {
    while (history.size() - sealed_upto >= kSealEvery) {
        sealed.push_back(encode_snapshot(sealed_upto, sealed_upto + kSealEvery));
        drop_ops(sealed_upto, sealed_upto + kSealEvery);
        sealed_upto += kSealEvery;
    }
}

void Document::State::drop_ops(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) history_data[i].ops = std::vector<Op>();
}

std::vector<Op> Document::State::ops_of(std::size_t i) const {
    if (!history_data[i].ops.empty()) return history_data[i].ops;
    // The bytes were checked when the change was applied, so they decode.
    auto decoded = decode_change(history[i].bytes);
    if (!decoded) return {};
    std::vector<std::uint32_t> ours(decoded->actors.size());
    for (std::size_t a = 0; a < ours.size(); ++a) {
        auto known = actor_numbers.find(decoded->actors[a]);
        if (known == actor_numbers.end()) return {};
        ours[a] = known->second;
    }
    renumber_actors(decoded->data, ours);
    return std::move(decoded->data.ops);
}

Bytes Document::State::save_whole() {
    seal_full_chunks();
    Bytes out;
    std::size_t size = 0;
    for (const Bytes& chunk : sealed) size += chunk.size();
    out.reserve(size);
    for (const Bytes& chunk : sealed) out.insert(out.end(), chunk.begin(), chunk.end());
    // An empty document still saves as one (empty) chunk, so it loads.
    if (sealed_upto < history.size() || out.empty()) {
        Bytes tail = encode_snapshot(sealed_upto, history.size());
        out.insert(out.end(), tail.begin(), tail.end());
    }
    return out;
}

base::Status Document::State::apply_chunk(DecodedChunk chunk, std::vector<std::vector<Op>>& spent) {
    const std::size_t start = history.size();
    const bool seal = sealed_upto == start && buffered.empty() && chunk.changes.size() == kSealEvery;
    std::vector<std::uint32_t> global(chunk.actors.size());
    for (std::size_t i = 0; i < global.size(); ++i) global[i] = ensure_actor(chunk.actors[i]);
    for (LoadedChange& change : chunk.changes) {
        renumber_actors(change.data, global);
        TRY_STATUS(apply_loaded(change.hash, std::move(change.bytes), std::move(change.data)));
    }
    // A full chunk that became the next sealed run of the history (none of
    // its changes was here already or waits for another) is what sealing
    // them would produce: keep its bytes, and let go of the decoded ops, the
    // bulk of a loaded document's memory.
    if (seal && history.size() == start + kSealEvery && buffered.empty()) {
        sealed.emplace_back(chunk.framed.begin(), chunk.framed.end());
        sealed_upto = history.size();
        for (std::size_t i = start; i < history.size(); ++i) spent.push_back(std::move(history_data[i].ops));
    }
    return {};
}

base::Status Document::State::apply_loaded(const ChangeHash& hash, Bytes bytes, ChangeData c) {
    if (by_hash.contains(hash) || buffered.count(hash)) return {};
    bool ready = std::all_of(c.deps.begin(), c.deps.end(), [&](const ChangeHash& d) { return by_hash.contains(d); });
    if (ready) {
        TRY_STATUS(apply_ready(hash, std::move(bytes), std::move(c)));
        return release_waiters(hash);
    }
    // Out of causal order (chunks concatenated out of order): wait like a
    // remote change would.
    DecodedChange decoded = TRY(decode_change(bytes));
    return receive_decoded(hash, std::move(bytes), std::move(decoded));
}


base::Status Document::State::load_snapshots(std::span<const std::uint8_t> bytes) {
    ChunkPipeline chunks(bytes);
    for (std::size_t index = 0;; ++index) {
        auto chunk = TRY(chunks.next());
        if (!chunk) return {};
        std::vector<std::vector<Op>> spent;
        auto status = apply_chunk(std::move(*chunk), spent);
        chunks.release(std::move(spent));
        if (!status) return std::unexpected(base::prefixed(std::move(status).error(), fmt::format("chunk {}", index)));
    }
}

}  // namespace crdt
