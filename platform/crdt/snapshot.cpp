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
// the chunk: loading re-encodes each change and hashes it, and the chunk's
// heads, stored last, must match, which checks every change in it (a change's
// hash covers its deps, so any damage reaches a head).
#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "platform/crdt/document_state.h"
#include "platform/crdt/op_codec.h"

namespace crdt {
namespace {

constexpr std::uint8_t kChunkMagic[4] = {'P', 'V', 'D', 'C'};
constexpr std::uint8_t kChunkVersion = 1;
constexpr std::uint8_t kStored = 0;
constexpr std::uint8_t kDeflated = 1;
constexpr std::uint64_t kMaxRawBytes = std::uint64_t{256} << 20;  // far beyond any review
constexpr std::uint64_t kMaxDeflateRatio = 1032;  // deflate never expands more than this

base::Result<Bytes> inflate_bytes(std::span<const std::uint8_t> packed, std::uint64_t raw_length) {
    if (raw_length > kMaxRawBytes || raw_length > (packed.size() + 1) * kMaxDeflateRatio)
        return base::fail(base::ErrorKind::Corrupt, fmt::format("implausible chunk length {}", raw_length));
    Bytes raw(static_cast<std::size_t>(raw_length));
    uLongf out_len = static_cast<uLongf>(raw.size());
    int rc = uncompress(raw.data(), &out_len, packed.data(), static_cast<uLong>(packed.size()));
    if (rc != Z_OK || out_len != raw.size())
        return base::fail(base::ErrorKind::Corrupt, fmt::format("chunk does not inflate (zlib {})", rc));
    return raw;
}

}  // namespace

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
        w.uvarint(c.author);
        w.svarint(static_cast<std::int64_t>(c.seq - (seq_in_chunk[c.author] + 1)));
        seq_in_chunk[c.author] = c.seq;
        w.svarint(static_cast<std::int64_t>(c.start_op - (prev_end + 1)));
        prev_end = c.start_op + c.ops.size() - 1;
        w.uvarint(c.deps.size());
        for (std::uint32_t at : deps_of(i)) {
            if (at >= from) {
                w.uvarint(2 * static_cast<std::uint64_t>(i - at - 1));
                depended[at - from] = true;
            } else {
                w.uvarint(2 * static_cast<std::uint64_t>(external_index.at(history[at].hash)) + 1);
            }
        }
        w.uvarint(c.ops.size());
        for (std::size_t k = 0; k < c.ops.size(); ++k) ops_out.write(w, c.ops[k], c.start_op + k);
    }
    std::vector<ChangeHash> chunk_heads;
    for (std::size_t i = from; i < to; ++i)
        if (!depended[i - from]) chunk_heads.push_back(history[i].hash);
    w.uvarint(chunk_heads.size());
    for (const ChangeHash& h : chunk_heads) w.raw(h);

    uLongf packed_len = compressBound(static_cast<uLong>(payload.size()));
    Bytes packed(packed_len);
    bool deflated = compress2(packed.data(), &packed_len, payload.data(), static_cast<uLong>(payload.size()), 6) == Z_OK &&
                    packed_len < payload.size();
    packed.resize(packed_len);

    Bytes out;
    ByteWriter o(out);
    o.raw(std::span<const std::uint8_t>(kChunkMagic, 4));
    o.byte(kChunkVersion);
    o.byte(deflated ? kDeflated : kStored);
    o.uvarint(payload.size());
    o.blob(deflated ? packed : payload);
    return out;
}

void Document::State::seal_full_chunks() {
    while (history.size() - sealed_upto >= kSealEvery) {
        sealed.push_back(encode_snapshot(sealed_upto, sealed_upto + kSealEvery));
        sealed_upto += kSealEvery;
    }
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

namespace {

std::unexpected<base::Error> bad(std::size_t i, std::string_view why) {
    return base::fail(base::ErrorKind::Corrupt, fmt::format("saved change {}: {}", i, why));
}

}  // namespace

// Decodes one chunk payload and applies its changes in order.
base::Status Document::State::read_chunk(std::span<const std::uint8_t> payload) {
    ByteReader in(payload);
    std::size_t actor_count = TRY(in.count(2));
    if (actor_count > kMaxActors) return base::fail(base::ErrorKind::Corrupt, "too many actors");
    std::vector<std::uint32_t> global(actor_count);
    for (std::size_t i = 0; i < actor_count; ++i) {
        auto a = TRY(in.blob());
        if (a.empty() || a.size() > kMaxActorBytes)
            return base::fail(base::ErrorKind::Corrupt, fmt::format("actor id of {} bytes", a.size()));
        global[i] = ensure_actor(Bytes(a.begin(), a.end()));
    }
    std::size_t external_count = TRY(in.count(32));
    std::vector<ChangeHash> external(external_count);
    for (auto& h : external) std::memcpy(h.data(), TRY(in.raw(32)).data(), 32);

    std::size_t change_count = TRY(in.count(4));
    by_hash.reserve(history.size() + change_count);
    std::vector<ChangeHash> hashes;
    hashes.reserve(change_count);
    std::vector<bool> depended(change_count, false);
    std::vector<std::uint64_t> seq_in_chunk(actor_count, 0);
    std::uint64_t prev_end = 0;
    PackedOpReader ops_in(actor_count);
    for (std::size_t i = 0; i < change_count; ++i) {
        ChangeData c;
        std::uint64_t author = TRY(in.uvarint());
        if (author >= actor_count) return bad(i, "unknown author");
        c.author = static_cast<std::uint32_t>(author);
        c.seq = seq_in_chunk[author] + 1 + static_cast<std::uint64_t>(TRY(in.svarint()));
        seq_in_chunk[author] = c.seq;
        c.start_op = prev_end + 1 + static_cast<std::uint64_t>(TRY(in.svarint()));
        if (c.seq == 0 || c.seq > kMaxCounter || c.start_op == 0 || c.start_op > kMaxCounter)
            return bad(i, "sequence or counter out of range");
        std::size_t dep_count = TRY(in.count(1));
        c.deps.reserve(dep_count);
        for (std::size_t d = 0; d < dep_count; ++d) {
            std::uint64_t code = TRY(in.uvarint());
            std::uint64_t n = code >> 1;
            if (code & 1) {
                if (n >= external.size()) return bad(i, "unknown external dependency");
                c.deps.push_back(external[n]);
            } else {
                if (n >= i) return bad(i, "dependency before the chunk start");
                c.deps.push_back(hashes[i - n - 1]);
                depended[i - n - 1] = true;
            }
        }
        std::sort(c.deps.begin(), c.deps.end());
        if (std::adjacent_find(c.deps.begin(), c.deps.end()) != c.deps.end()) return bad(i, "repeated dependency");
        std::size_t op_count = TRY(in.count(2));
        if (op_count == 0) return bad(i, "change without ops");
        if (c.start_op + op_count - 1 > kMaxCounter) return bad(i, "op counter out of range");
        prev_end = c.start_op + op_count - 1;
        c.ops.reserve(op_count);
        for (std::size_t k = 0; k < op_count; ++k) {
            Op op = TRY(ops_in.read(in, c.start_op + k));
            if (op.obj.counter) op.obj.actor = global[op.obj.actor];
            if (op.elem.counter) op.elem.actor = global[op.elem.actor];
            c.ops.push_back(std::move(op));
        }
        c.author = global[c.author];
        Bytes bytes = encode_change(c, actors);
        ChangeHash hash = hash_bytes(bytes);
        hashes.push_back(hash);
        ++loaded_changes;
        TRY_STATUS(apply_loaded(hash, std::move(bytes), std::move(c)));
    }
    std::size_t head_count = TRY(in.count(32));
    std::vector<ChangeHash> stored(head_count);
    for (auto& h : stored) std::memcpy(h.data(), TRY(in.raw(32)).data(), 32);
    if (!in.at_end()) return base::fail(base::ErrorKind::Corrupt, "trailing bytes in a chunk");
    std::vector<ChangeHash> computed;
    for (std::size_t i = 0; i < change_count; ++i)
        if (!depended[i]) computed.push_back(hashes[i]);
    if (computed != stored)
        return base::fail(base::ErrorKind::Corrupt, "chunk heads do not match its changes (damaged or forged)");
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
    ByteReader in(bytes);
    std::size_t chunk = 0;
    while (!in.at_end()) {
        auto magic = TRY(in.raw(4));
        if (std::memcmp(magic.data(), kChunkMagic, 4) != 0)
            return base::fail(base::ErrorKind::Corrupt, fmt::format("chunk {}: not a saved document", chunk));
        std::uint8_t version = TRY(in.byte());
        if (version != kChunkVersion)
            return base::fail(base::ErrorKind::Unsupported, fmt::format("chunk {}: format version {}", chunk, version));
        std::uint8_t method = TRY(in.byte());
        std::uint64_t raw_length = TRY(in.uvarint());
        auto stored = TRY(in.blob());
        base::Status status;
        if (method == kStored) {
            if (raw_length != stored.size())
                return base::fail(base::ErrorKind::Corrupt, fmt::format("chunk {}: stored length mismatch", chunk));
            status = read_chunk(stored);
        } else if (method == kDeflated) {
            auto payload = inflate_bytes(stored, raw_length);
            if (!payload) return std::unexpected(base::prefixed(std::move(payload).error(), fmt::format("chunk {}", chunk)));
            status = read_chunk(*payload);
        } else {
            return base::fail(base::ErrorKind::Unsupported, fmt::format("chunk {}: compression method {}", chunk, method));
        }
        if (!status) return std::unexpected(base::prefixed(std::move(status).error(), fmt::format("chunk {}", chunk)));
        ++chunk;
        ++loaded_chunks;
    }
    return {};
}

}  // namespace crdt
