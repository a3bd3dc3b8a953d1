#include "platform/crdt/change_codec.h"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "platform/crdt/op_codec.h"

namespace crdt {
namespace {

constexpr std::uint8_t kMagic0 = 'P';
constexpr std::uint8_t kMagic1 = 1;

// Maps the caller's actor numbers to the change's own table, built in order
// of first use so the encoding is canonical. Changes name one or two actors,
// so a linear search beats any index.
class LocalActors {
public:
    std::uint32_t map(std::uint32_t global) {
        for (std::size_t i = 0; i < m_order.size(); ++i)
            if (m_order[i] == global) return static_cast<std::uint32_t>(i);
        m_order.push_back(global);
        return static_cast<std::uint32_t>(m_order.size() - 1);
    }
    OpId map(OpId id) { return id.counter == 0 ? id : OpId{id.counter, map(id.actor)}; }
    const std::vector<std::uint32_t>& order() const { return m_order; }

private:
    std::vector<std::uint32_t> m_order;
};

// Checks that a decoded change names its actors in order of first use.
class FirstUse {
public:
    explicit FirstUse(std::size_t count) : m_count(count) {}
    bool see(OpId id) {
        if (id.counter == 0 || id.actor < m_next) return true;
        if (id.actor != m_next) return false;
        ++m_next;
        return true;
    }
    bool all_used() const { return m_next == m_count; }

private:
    std::size_t m_count;
    std::uint32_t m_next = 1;  // the author is actor 0
};

}  // namespace

ChangeHash hash_bytes(std::span<const std::uint8_t> bytes) {
    // One-shot SHA256() looks the algorithm up, under a lock, on every call;
    // loading a document hashes every change, so fetch it once per thread.
    struct Digest {
        EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        ~Digest() {
            EVP_MD_CTX_free(ctx);
            EVP_MD_free(md);
        }
    };
    thread_local Digest digest;
    ChangeHash h;
    unsigned int length = 0;
    if (!digest.md || !digest.ctx || EVP_DigestInit_ex(digest.ctx, digest.md, nullptr) != 1 ||
        EVP_DigestUpdate(digest.ctx, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(digest.ctx, h.data(), &length) != 1 || length != h.size())
        SHA256(bytes.data(), bytes.size(), h.data());
    return h;
}

Bytes encode_change(const ChangeData& change, std::span<const Bytes> actors) {
    // First pass: the change's actor table, in order of first use.
    LocalActors local;
    local.map(change.author);
    for (const Op& op : change.ops) {
        local.map(op.obj);
        if (!is_map_action(op.action)) local.map(op.elem);
    }

    Bytes out;
    out.reserve(64 + change.deps.size() * 32 + local.order().size() * 17 + change.ops.size() * 24);
    ByteWriter w(out);
    w.byte(kMagic0);
    w.byte(kMagic1);
    w.uvarint(local.order().size());
    for (std::uint32_t g : local.order()) w.blob(actors[g]);
    w.uvarint(change.seq);
    w.uvarint(change.start_op);
    w.uvarint(change.deps.size());
    for (const ChangeHash& d : change.deps) w.raw(d);
    w.uvarint(change.ops.size());
    for (const Op& op : change.ops) write_op(w, op, [&](std::uint32_t a) { return local.map(a); });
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
    // The encoding must be the canonical one, or one change would have two
    // hashes: varints are minimal (ByteReader), doubles in their shortest
    // form (read_op), deps sorted, actors unique and listed in order of first
    // use, and nothing follows the last op.
    FirstUse first_use(actor_count);
    for (std::size_t i = 0; i < op_count; ++i) {
        c.ops.push_back(TRY(read_op(in, actor_count)));
        const Op& op = c.ops.back();
        if (!first_use.see(op.obj) || (!is_map_action(op.action) && !first_use.see(op.elem)))
            return base::fail(base::ErrorKind::Corrupt, "change actors not in order of first use");
    }
    if (!first_use.all_used()) return base::fail(base::ErrorKind::Corrupt, "change lists an actor it does not use");
    if (!in.at_end()) return base::fail(base::ErrorKind::Corrupt, "trailing bytes after a change");
    for (std::size_t i = 1; i < c.deps.size(); ++i)
        if (!(c.deps[i - 1] < c.deps[i]))
            return base::fail(base::ErrorKind::Corrupt, "change deps not sorted");
    if (out.actors.size() == 2) {
        if (out.actors[0] == out.actors[1]) return base::fail(base::ErrorKind::Corrupt, "actor listed twice in a change");
    } else if (out.actors.size() > 2) {
        std::vector<Bytes> sorted_actors = out.actors;
        std::sort(sorted_actors.begin(), sorted_actors.end());
        if (std::adjacent_find(sorted_actors.begin(), sorted_actors.end()) != sorted_actors.end())
            return base::fail(base::ErrorKind::Corrupt, "actor listed twice in a change");
    }
    return out;
}

}  // namespace crdt
