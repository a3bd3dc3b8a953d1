/*
 * Wraps a payload in a framed chunk, deflating it only when that makes it smaller, and reads
 * framed chunks back in order. Reading checks the magic, version and method and inflates within a
 * length bound. It then rebuilds each change from its delta-coded fields and packed ops, renumbers
 * its actors onto a deduplicated table, re-encodes it in the exchange form and hashes it. The
 * chunk is accepted only if the changes that nothing later in it depends on match the stored heads
 * exactly.
 */
#include "platform/crdt/saved_chunk.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <zlib.h>

#include "platform/crdt/change_codec.h"
#include "platform/crdt/op_codec.h"

namespace crdt {
namespace {

constexpr std::uint8_t kChunkMagic[4] = {'P', 'V', 'D', 'C'};
constexpr std::uint8_t kChunkVersion = 1;
constexpr std::uint8_t kStored = 0;
constexpr std::uint8_t kDeflated = 1;
constexpr std::uint64_t kMaxRawBytes = std::uint64_t{256} << 20;  // far beyond any review
constexpr std::uint64_t kMaxDeflateRatio = 1032;  // deflate never expands more than this

// The claimed length comes from the input, so it is checked before the buffer is allocated. It
// must be at most 256 MiB and at most 1032 times the packed size plus one; for example, 100 packed
// bytes allow at most 104,232. The inflated size must then equal the claim exactly.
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

std::unexpected<base::Error> bad(std::size_t i, std::string_view why) {
    return base::fail(base::ErrorKind::Corrupt, fmt::format("saved change {}: {}", i, why));
}

// Decodes one chunk payload: every change re-encoded in its exchange form
// and hashed, and the chunk's heads checked against those hashes.
base::Status decode_payload(std::span<const std::uint8_t> payload, DecodedChunk& out) {
    ByteReader in(payload);
    std::size_t actor_count = TRY(in.count(2));
    if (actor_count > kMaxActors) return base::fail(base::ErrorKind::Corrupt, "too many actors");
    // A table that names one actor twice still means one actor: changes are
    // encoded against the unique ids, so their bytes and hashes are canonical.
    std::vector<std::uint32_t> unique_of(actor_count);
    std::unordered_map<Bytes, std::uint32_t, HashOfBytes> seen;
    for (std::size_t i = 0; i < actor_count; ++i) {
        auto a = TRY(in.blob());
        if (a.empty() || a.size() > kMaxActorBytes)
            return base::fail(base::ErrorKind::Corrupt, fmt::format("actor id of {} bytes", a.size()));
        Bytes actor(a.begin(), a.end());
        // seen maps each id to its index in out.actors, and unique_of sends every table slot to
        // that index, so a repeated id reuses the first number.
        auto [it, added] = seen.emplace(actor, static_cast<std::uint32_t>(out.actors.size()));
        if (added) out.actors.push_back(std::move(actor));
        unique_of[i] = it->second;
    }
    std::size_t external_count = TRY(in.count(32));
    std::vector<ChangeHash> external(external_count);
    for (auto& h : external) std::memcpy(h.data(), TRY(in.raw(32)).data(), 32);

    std::size_t change_count = TRY(in.count(4));
    out.changes.reserve(change_count);
    std::vector<bool> depended(change_count, false);
    std::vector<std::uint64_t> seq_in_chunk(actor_count, 0);
    std::uint64_t prev_end = 0;
    PackedOpReader ops_in(actor_count);
    for (std::size_t i = 0; i < change_count; ++i) {
        ChangeData c;
        std::uint64_t author = TRY(in.uvarint());
        if (author >= actor_count) return bad(i, "unknown author");
        // seq is coded against the author's last seq earlier in the chunk (0 before its first),
        // and start_op against the last counter of the previous change by any author. Example:
        // seqs 5 then 6 give deltas 4 and 0. A change at start_op 1 with 3 ops sets prev_end to 3,
        // so a following start_op of 4 is coded as 0.
        c.seq = seq_in_chunk[author] + 1 + static_cast<std::uint64_t>(TRY(in.svarint()));
        seq_in_chunk[author] = c.seq;
        c.start_op = prev_end + 1 + static_cast<std::uint64_t>(TRY(in.svarint()));
        if (c.seq == 0 || c.seq > kMaxCounter || c.start_op == 0 || c.start_op > kMaxCounter)
            return bad(i, "sequence or counter out of range");
        std::size_t dep_count = TRY(in.count(1));
        c.deps.reserve(dep_count);
        for (std::size_t d = 0; d < dep_count; ++d) {
            // If the low bit is set, n indexes the external hashes. Otherwise n counts back, with
            // 0 being the change just before; its hash is already known because changes are
            // decoded in order.
            std::uint64_t code = TRY(in.uvarint());
            std::uint64_t n = code >> 1;
            if (code & 1) {
                if (n >= external.size()) return bad(i, "unknown external dependency");
                c.deps.push_back(external[n]);
            } else {
                if (n >= i) return bad(i, "dependency before the chunk start");
                c.deps.push_back(out.changes[i - n - 1].hash);
                depended[i - n - 1] = true;
            }
        }
        // The exchange form keeps deps sorted and unique, so they are sorted before the duplicate
        // check.
        std::sort(c.deps.begin(), c.deps.end());
        if (std::adjacent_find(c.deps.begin(), c.deps.end()) != c.deps.end()) return bad(i, "repeated dependency");
        std::size_t op_count = TRY(in.count(2));
        if (op_count == 0) return bad(i, "change without ops");
        if (c.start_op + op_count - 1 > kMaxCounter) return bad(i, "op counter out of range");
        prev_end = c.start_op + op_count - 1;
        c.ops.reserve(op_count);
        for (std::size_t k = 0; k < op_count; ++k) {
            // Ops are read against the chunk's raw table, which bounds their actor numbers, and
            // only then renumbered to the deduplicated ids.
            Op op = TRY(ops_in.read(in, c.start_op + k));
            renumber_actors(op, unique_of);
            c.ops.push_back(std::move(op));
        }
        c.author = unique_of[author];
        // The hash is taken over bytes encoded here, not over stored ones, so each change has one
        // byte form and one hash.
        Bytes bytes = encode_change(c, out.actors);
        ChangeHash hash = hash_bytes(bytes);
        out.changes.push_back(LoadedChange{hash, std::move(bytes), std::move(c)});
    }
    std::size_t head_count = TRY(in.count(32));
    std::vector<ChangeHash> stored(head_count);
    for (auto& h : stored) std::memcpy(h.data(), TRY(in.raw(32)).data(), 32);
    if (!in.at_end()) return base::fail(base::ErrorKind::Corrupt, "trailing bytes in a chunk");
    std::vector<ChangeHash> computed;
    for (std::size_t i = 0; i < change_count; ++i)
        if (!depended[i]) computed.push_back(out.changes[i].hash);
    // The comparison is on whole vectors, so the heads must be stored in chunk order, as computed
    // here.
    if (computed != stored)
        return base::fail(base::ErrorKind::Corrupt, "chunk heads do not match its changes (damaged or forged)");
    return {};
}

}  // namespace

// The buffer is sized with compressBound so compress2 can write into it. The deflated form is kept
// only when it is strictly shorter. Either way the header records the payload length, which the
// reader needs to size the inflate.
Bytes frame_chunk(const Bytes& payload) {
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

base::Result<std::optional<DecodedChunk>> SavedChunkReader::next() {
    if (m_in.at_end()) return std::optional<DecodedChunk>();
    // The index advances before any read, so every error, even in the header, names its chunk.
    const std::size_t chunk = m_index++;
    auto magic = TRY(m_in.raw(4));
    if (std::memcmp(magic.data(), kChunkMagic, 4) != 0)
        return base::fail(base::ErrorKind::Corrupt, fmt::format("chunk {}: not a saved document", chunk));
    std::uint8_t version = TRY(m_in.byte());
    if (version != kChunkVersion)
        return base::fail(base::ErrorKind::Unsupported, fmt::format("chunk {}: format version {}", chunk, version));
    std::uint8_t method = TRY(m_in.byte());
    std::uint64_t raw_length = TRY(m_in.uvarint());
    auto stored = TRY(m_in.blob());

    DecodedChunk decoded;
    // This span points into the reader's input, from the magic to the end of the stored bytes, so
    // that input must outlive the decoded chunk.
    decoded.framed = std::span<const std::uint8_t>(magic.data(), stored.data() + stored.size());
    base::Status status;
    if (method == kStored) {
        if (raw_length != stored.size())
            return base::fail(base::ErrorKind::Corrupt, fmt::format("chunk {}: stored length mismatch", chunk));
        status = decode_payload(stored, decoded);
    } else if (method == kDeflated) {
        auto payload = inflate_bytes(stored, raw_length);
        if (!payload) return std::unexpected(base::prefixed(std::move(payload).error(), fmt::format("chunk {}", chunk)));
        status = decode_payload(*payload, decoded);
    } else {
        // Unknown versions and methods count as Unsupported rather than Corrupt.
        return base::fail(base::ErrorKind::Unsupported, fmt::format("chunk {}: compression method {}", chunk, method));
    }
    if (!status) return std::unexpected(base::prefixed(std::move(status).error(), fmt::format("chunk {}", chunk)));
    return std::optional<DecodedChunk>(std::move(decoded));
}

}  // namespace crdt
