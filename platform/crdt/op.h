#pragma once
// The decoded form of ops and changes, shared by the change codec, the
// snapshot codec and the document's state. Actor numbers in these structs are
// indices into whichever actor table the holder names (the document's, or a
// change's own table while decoding).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/crdt/document.h"

namespace crdt {

struct OpId {
    std::uint64_t counter = 0;  // 0 names the root map or the head of a list
    std::uint32_t actor = 0;
    bool operator==(const OpId&) const = default;
};

// Op ids and object ids share one 64-bit key: 40 bits of counter, 24 of actor.
inline constexpr std::uint64_t kMaxCounter = (std::uint64_t{1} << 40) - 1;
inline constexpr std::uint32_t kMaxActors = (1u << 24) - 1;
inline std::uint64_t key_from_id(OpId id) { return (id.counter << 24) | id.actor; }
inline OpId id_from_key(std::uint64_t key) { return OpId{key >> 24, static_cast<std::uint32_t>(key & kMaxActors)}; }

enum class OpAction : std::uint8_t {
    Put = 0,         // map key := scalar
    MakeMap = 1,     // map key := new map
    MakeList = 2,    // map key := new list
    DeleteKey = 3,   // map key removed
    Insert = 4,      // list: scalar after `elem`
    InsertMap = 5,   // list: new map after `elem`
    InsertList = 6,  // list: new list after `elem`
    DeleteElem = 7,  // list: element `elem` removed
};
inline bool is_map_action(OpAction a) { return a <= OpAction::DeleteKey; }
inline bool has_scalar(OpAction a) { return a == OpAction::Put || a == OpAction::Insert; }
inline bool makes_object(OpAction a) {
    return a == OpAction::MakeMap || a == OpAction::MakeList || a == OpAction::InsertMap ||
           a == OpAction::InsertList;
}
inline ObjKind made_kind(OpAction a) {
    return (a == OpAction::MakeMap || a == OpAction::InsertMap) ? ObjKind::Map : ObjKind::List;
}

struct Op {
    OpAction action = OpAction::Put;
    OpId obj;         // the map or list the op changes
    std::string key;  // map ops
    OpId elem;        // list ops: the element inserted after (0 = head) or deleted
    Scalar value;     // Put and Insert
};

// The total order of op ids: counter first, then actor id bytes. Actor
// numbers are local to a document, so ties compare the bytes they name.
class IdOrder {
public:
    explicit IdOrder(const std::vector<Bytes>& actors) : m_actors(actors) {}
    bool greater(OpId a, OpId b) const {
        if (a.counter != b.counter) return a.counter > b.counter;
        return a.actor != b.actor && m_actors[a.actor] > m_actors[b.actor];
    }

private:
    const std::vector<Bytes>& m_actors;  // borrowed: the document's actor table
};

// A change without its hash and bytes. Op i has id (start_op + i, author).
struct ChangeData {
    std::uint32_t author = 0;
    std::uint64_t seq = 0;
    std::uint64_t start_op = 0;
    std::vector<ChangeHash> deps;  // sorted ascending, no duplicates
    std::vector<Op> ops;
};

// Renumbers the actors an op refers to, from one actor table to another:
// `to[n]` is the new number of actor n. Counter 0 (the root, a list's head)
// names no actor.
inline void renumber_actors(Op& op, std::span<const std::uint32_t> to) {
    if (op.obj.counter) op.obj.actor = to[op.obj.actor];
    if (op.elem.counter) op.elem.actor = to[op.elem.actor];
}
inline void renumber_actors(ChangeData& change, std::span<const std::uint32_t> to) {
    change.author = to[change.author];
    for (Op& op : change.ops) renumber_actors(op, to);
}

}  // namespace crdt
