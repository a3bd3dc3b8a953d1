#include "platform/crdt/change_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <openssl/sha.h>

#include "platform/crdt/op_codec.h"

namespace crdt {
namespace {

constexpr std::uint8_t kMagic0 = 'P';
constexpr std::uint8_t kMagic1 = 1;
constexpr std::uint32_t kUnmapped = std::numeric_limits<std::uint32_t>::max();

// Maps the caller's actor numbers to the change's own table, built in order
// of first use so the encoding is canonical.
class LocalActors {
public:
    explicit LocalActors(std::size_t global_count) : m_local_of(global_count, kUnmapped) {}
    std::uint32_t map(std::uint32_t global) {
        if (m_local_of[global] == kUnmapped) {
            m_local_of[global] = static_cast<std::uint32_t>(m_order.size());
            m_order.push_back(global);
        }
        return m_local_of[global];
    }
    OpId map(OpId id) { return id.counter == 0 ? id : OpId{id.counter, map(id.actor)}; }
    const std::vector<std::uint32_t>& order() const { return m_order; }

private:
    std::vector<std::uint32_t> m_local_of;
    std::vector<std::uint32_t> m_order;
};

}  // namespace

ChangeHash hash_bytes(std::span<const std::uint8_t> bytes) {
    ChangeHash h;
    SHA256(bytes.data(), bytes.size(), h.data());
    return h;
}

Bytes encode_change(const ChangeData& change, std::span<const Bytes> actors) {
    LocalActors local(actors.size());
    local.map(change.author);
    Bytes body;
    body.reserve(16 + change.ops.size() * 24);
    ByteWriter ops_out(body);
    ops_out.uvarint(change.ops.size());
    Op mapped;
    for (const Op& op : change.ops) {
        mapped.action = op.action;
        mapped.obj = local.map(op.obj);
        mapped.elem = is_map_action(op.action) ? OpId{} : local.map(op.elem);
        mapped.key = op.key;
        mapped.value = op.value;
        write_op(ops_out, mapped);
    }

    Bytes out;
    out.reserve(body.size() + 64 + change.deps.size() * 32 + local.order().size() * 17);
    ByteWriter w(out);
    w.byte(kMagic0);
    w.byte(kMagic1);
    w.uvarint(local.order().size());
    for (std::uint32_t g : local.order()) w.blob(actors[g]);
    w.uvarint(change.seq);
    w.uvarint(change.start_op);
    w.uvarint(change.deps.size());
    for (const ChangeHash& d : change.deps) w.raw(d);
    w.raw(body);
    return out;
}

base::Result<DecodedChange> decode_change(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    if (TRY(in.byte()) != kMagic0 || TRY(in.byte()) != kMagic1)
        return base::fail(base::ErrorKind::Corrupt, "not a change (bad magic)");
    DecodedChange out;
    std::size_t actor_count = TRY(in.count(2));
    if (actor_count == 0) return base::fail(base::ErrorKind::Corrupt, "change without an author");
    out.actors.reserve(actor_count);
    for (std::size_t i = 0; i < actor_count; ++i) {
        auto a = TRY(in.blob());
        if (a.empty() || a.size() > kMaxActorBytes)
            return base::fail(base::ErrorKind::Corrupt, fmt::format("actor id of {} bytes", a.size()));
        out.actors.emplace_back(a.begin(), a.end());
    }
    ChangeData& c = out.data;
    c.author = 0;
    c.seq = TRY(in.uvarint());
    c.start_op = TRY(in.uvarint());
    if (c.seq == 0 || c.seq > kMaxCounter || c.start_op == 0 || c.start_op > kMaxCounter)
        return base::fail(base::ErrorKind::Corrupt, "change sequence or counter out of range");
    std::size_t dep_count = TRY(in.count(32));
    c.deps.resize(dep_count);
    for (auto& d : c.deps) std::memcpy(d.data(), TRY(in.raw(32)).data(), 32);
    std::size_t op_count = TRY(in.count(3));
    if (op_count == 0) return base::fail(base::ErrorKind::Corrupt, "change without ops");
    if (c.start_op + op_count - 1 > kMaxCounter)
        return base::fail(base::ErrorKind::Corrupt, "op counter out of range");
    c.ops.reserve(op_count);
    for (std::size_t i = 0; i < op_count; ++i) c.ops.push_back(TRY(read_op(in, actor_count)));
    if (!in.at_end()) return base::fail(base::ErrorKind::Corrupt, "trailing bytes after a change");
    for (std::size_t i = 1; i < c.deps.size(); ++i)
        if (!(c.deps[i - 1] < c.deps[i]))
            return base::fail(base::ErrorKind::Corrupt, "change deps not sorted");
    std::vector<Bytes> sorted_actors = out.actors;
    std::sort(sorted_actors.begin(), sorted_actors.end());
    if (std::adjacent_find(sorted_actors.begin(), sorted_actors.end()) != sorted_actors.end())
        return base::fail(base::ErrorKind::Corrupt, "actor listed twice in a change");
    // Anything not in canonical form (deps order, actor order, duplicate
    // actors) would give one change two hashes; refuse it.
    if (encode_change(c, out.actors) != Bytes(bytes.begin(), bytes.end()))
        return base::fail(base::ErrorKind::Corrupt, "change not in canonical form");
    return out;
}

}  // namespace crdt
