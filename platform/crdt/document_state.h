#pragma once
// The private state behind crdt::Document: the actor table, the materialised
// objects, the change history with its heads, pending local ops and buffered
// remote changes. Its members are split over document_state.cpp (ops),
// change_log.cpp (changes, heads, sync) and snapshot.cpp (save and load).
// Thread: the owning document's.

#include <array>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/crdt/arena.h"
#include "platform/crdt/change_codec.h"
#include "platform/crdt/change_index.h"
#include "platform/crdt/list_object.h"
#include "platform/crdt/map_object.h"
#include "platform/crdt/object_index.h"
#include "platform/crdt/saved_chunk.h"

namespace crdt {

// A version no object state of this process had before: the objects of a
// document that has been destroyed may be followed by new ones at the same
// addresses, and a reader that kept what it decoded from the old one must not
// take the new one for it.
std::uint64_t next_object_version();

// The kind and the map's first register come first, so that checking a
// map's first key (an element's "id") during a scan over a list of maps
// reads the start of each object and nothing else.
struct Object {
    ObjKind kind;
    std::uint64_t version;             // next_object_version() at creation and at each put or delete that won
    MapObject map;                     // used when kind == Map
    ObjId id;
    std::unique_ptr<ListObject> list;  // set when kind == List
    Object(ObjKind k, ObjId i) : kind(k), version(next_object_version()), id(i) {
        if (k == ObjKind::List) list = std::make_unique<ListObject>();
    }
};

// The current value of a register or list element in the public form.
inline Value value_of(const Scalar* scalar, const Object* child) {
    if (child) return ObjRef{child->id, child->kind};
    return scalar ? *scalar : Scalar{};
}

struct HashOfHash {
    std::size_t operator()(const ChangeHash& h) const {
        std::size_t v;
        std::memcpy(&v, h.data(), sizeof v);
        return v;
    }
};

// A remote change waiting for its dependencies.
struct BufferedChange {
    Bytes bytes;
    DecodedChange decoded;
    std::size_t missing = 0;  // deps not yet applied
};

struct Document::State {
    explicit State(Bytes actor);

    // Actors.
    std::vector<Bytes> actors;
    std::unordered_map<Bytes, std::uint32_t, HashOfBytes> actor_numbers;
    std::uint32_t self = 0;
    std::vector<std::uint64_t> last_seq;  // per actor: the seq of its latest applied change
    std::vector<std::uint64_t> last_op;   // per actor: its greatest op counter applied
    std::uint32_t ensure_actor(const Bytes& actor);
    std::uint32_t last_actor_hit = 0;  // the actor ensure_actor found last
    IdOrder order() const { return IdOrder(actors); }

    // Materialised objects; the root map has key 0. Objects, list element
    // values and map keys live in arenas so the pointers held by registers
    // and elements stay valid, and so that what one change wrote sits
    // together in memory.
    Arena<Object> object_arena;
    ObjectIndex objects;
    std::deque<Scalar> scalar_arena;
    std::unordered_set<std::string> key_table;
    // Recently interned keys by (length, first and last byte), which
    // separates the usual few keys of a document without hashing them.
    std::array<const std::string*, 64> intern_cache{};
    const std::string* intern(const std::string& key) {
        std::size_t slot = key.empty() ? 0 : (key.size() * 31 + static_cast<unsigned char>(key.front()) * 7 +
                                              static_cast<unsigned char>(key.back())) & 63;
        const std::string* hit = intern_cache[slot];
        if (hit && *hit == key) return hit;
        hit = &*key_table.insert(key).first;
        intern_cache[slot] = hit;
        return hit;
    }
    std::uint64_t max_op = 0;
    Object* find_object(OpId id) const;
    Object* find_object(ObjId id) const { return find_object(OpId{id.counter, id.actor}); }
    // Checks a remote change's ops against the state before any is applied.
    base::Status validate_ops(const ChangeData& change) const;
    void apply_op(const Op& op, OpId id);

    // Local ops not yet committed, applied to the state already.
    std::vector<Op> pending;
    std::uint64_t pending_start = 0;
    OpId next_local_id();
    void add_local(Op op);

    // History.
    std::vector<Change> history;
    // Decoded, actor numbers ours, deps only in `history`. The ops of changes
    // in sealed chunks are dropped (they are only needed to encode a chunk);
    // ops_of() decodes them again from the change's bytes when asked.
    std::vector<ChangeData> history_data;
    std::vector<Op> ops_of(std::size_t i) const;
    void drop_ops(std::size_t from, std::size_t to);
    // The history positions of each change's deps, flat: change i's are
    // dep_positions[dep_starts[i] .. dep_starts[i + 1]).
    std::vector<std::uint32_t> dep_positions;
    std::vector<std::uint32_t> dep_starts{0};
    std::span<const std::uint32_t> deps_of(std::size_t i) const {
        return std::span<const std::uint32_t>(dep_positions).subspan(dep_starts[i], dep_starts[i + 1] - dep_starts[i]);
    }
    ChangeIndex by_hash{history};
    std::vector<ChangeHash> heads;  // sorted
    std::size_t saved_upto = 0;     // history entries covered by save/save_incremental
    void commit();
    void record_change(const ChangeHash& hash, Bytes bytes, ChangeData data);
    std::vector<std::size_t> indices_since(std::span<const ChangeHash> known) const;

    // Remote changes.
    std::unordered_map<ChangeHash, BufferedChange, HashOfHash> buffered;
    std::unordered_map<ChangeHash, std::vector<ChangeHash>, HashOfHash> waiting;  // dep -> waiters
    base::Status receive(std::span<const std::uint8_t> bytes);
    base::Status receive_decoded(const ChangeHash& hash, Bytes bytes, DecodedChange decoded);
    base::Status apply_decoded(const ChangeHash& hash, Bytes bytes, DecodedChange decoded);
    base::Status apply_ready(const ChangeHash& hash, Bytes bytes, ChangeData data);
    base::Status release_waiters(const ChangeHash& applied);

    // Saved form. The history is compressed in sealed chunks of kSealEvery
    // changes as local commits extend it, so save() only compresses the tail
    // and concatenates: the cost of compression is spread over the commits
    // instead of falling on each save. Merging remote changes never seals.
    static constexpr std::size_t kSealEvery = 1024;
    std::vector<Bytes> sealed;
    std::size_t sealed_upto = 0;  // history entries covered by `sealed`
    void seal_full_chunks();
    Bytes save_whole();
    Bytes encode_snapshot(std::size_t from, std::size_t to) const;
    base::Status load_snapshots(std::span<const std::uint8_t> bytes);
    // Applies a decoded chunk. When it is a full chunk that continues the
    // sealed part, its bytes are kept as sealed and the ops of its changes
    // are moved to `spent`, for the thread that allocated them to free.
    base::Status apply_chunk(DecodedChunk chunk, std::vector<std::vector<Op>>& spent);
    base::Status apply_loaded(const ChangeHash& hash, Bytes bytes, ChangeData data);
};

}  // namespace crdt
