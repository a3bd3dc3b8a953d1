/*
 * Holds the materialised document: the actor table with per-actor seq and op counters, and objects
 * kept in arenas, found by a key built from their creating op id. Local writes go through
 * add_local, which numbers each op one past the greatest counter seen and applies it at once.
 * Remote changes are checked whole by validate_ops before apply_op runs on each op. Map keys
 * resolve to the greater op id, and list elements are placed by insert_after.
 */
#include "platform/crdt/document_state.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace crdt {

std::uint64_t next_object_version() {
    // One counter for the whole process, so no two map states anywhere share a version. Relaxed
    // order suffices because only uniqueness is needed. The first value is 1, which leaves 0 for
    // empty views.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Document::State::State(Bytes actor) {
    // The own actor is registered first, so self is 0, and the root map is stored under key 0.
    self = ensure_actor(actor);
    objects.add(0, &object_arena.emplace_back(ObjKind::Map, kRoot));
}

std::uint32_t Document::State::ensure_actor(const Bytes& actor) {
    // Runs of changes usually come from one author.
    if (last_actor_hit < actors.size() && actors[last_actor_hit] == actor) return last_actor_hit;
    auto [it, added] = actor_numbers.emplace(actor, static_cast<std::uint32_t>(actors.size()));
    if (added) {
        // A new actor gets zero entries in last_seq and last_op at the same index, keeping the
        // three tables aligned.
        actors.push_back(actor);
        last_seq.push_back(0);
        last_op.push_back(0);
    }
    last_actor_hit = it->second;
    return it->second;
}

Object* Document::State::find_object(OpId id) const {
    return objects.find(key_from_id(id));
}

namespace {

// Keys made earlier in the change being checked. Most changes make one or
// two, so a small inline array searched linearly serves, with a hash index
// for big ones.
class MadeInChange {
public:
    void add(std::uint64_t key, std::uint64_t value) {
        if (m_index) {
            m_index->emplace(key, value);
        } else if (m_count < kInline) {
            m_items[m_count++] = {key, value};
        } else {
            // The ninth key moves the inline items into a hash map, which then serves every later
            // add and find.
            m_index = std::make_unique<std::unordered_map<std::uint64_t, std::uint64_t>>(m_items.begin(), m_items.end());
            m_index->emplace(key, value);
        }
    }
    const std::uint64_t* find(std::uint64_t key) const {
        if (m_index) {
            auto it = m_index->find(key);
            return it == m_index->end() ? nullptr : &it->second;
        }
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_items[i].first == key) return &m_items[i].second;
        return nullptr;
    }

private:
    static constexpr std::size_t kInline = 8;
    std::array<std::pair<std::uint64_t, std::uint64_t>, kInline> m_items{};
    std::size_t m_count = 0;
    std::unique_ptr<std::unordered_map<std::uint64_t, std::uint64_t>> m_index;
};

}  // namespace

base::Status Document::State::validate_ops(const ChangeData& change) const {
    // Objects and elements the change itself creates, for its later ops.
    MadeInChange new_objects;  // object -> its kind
    MadeInChange new_elems;    // element -> its list
    for (std::size_t i = 0; i < change.ops.size(); ++i) {
        const Op& op = change.ops[i];
        OpId id{change.start_op + i, change.author};
        auto bad = [&](std::string_view why) {
            return base::fail(base::ErrorKind::Corrupt, fmt::format("op {} of change {}: {}", i, change.seq, why));
        };
        ObjKind kind;
        // An object is known if it already exists or was made by an earlier op of this same
        // change.
        if (const Object* obj = find_object(op.obj)) {
            kind = obj->kind;
        } else if (const std::uint64_t* made = new_objects.find(key_from_id(op.obj))) {
            kind = static_cast<ObjKind>(*made);
        } else {
            return bad("unknown object");
        }
        if ((kind == ObjKind::Map) != is_map_action(op.action)) return bad("op of the wrong kind for its object");
        // An op may refer only to objects and elements with counters lower than its own.
        if (op.obj.counter >= id.counter) return bad("object newer than the op");
        if (!is_map_action(op.action) && op.elem.counter != 0) {
            if (op.elem.counter >= id.counter) return bad("element newer than the op");
            bool known = false;
            if (const Object* obj = find_object(op.obj)) known = obj->list->contains(op.elem);
            if (!known) {
                const std::uint64_t* list = new_elems.find(key_from_id(op.elem));
                // An element made in this change counts only if it was inserted into the same
                // list.
                known = list && *list == key_from_id(op.obj);
            }
            if (!known) return bad("unknown list element");
        }
        if (makes_object(op.action)) new_objects.add(key_from_id(id), static_cast<std::uint64_t>(made_kind(op.action)));
        if (op.action == OpAction::Insert || op.action == OpAction::InsertMap || op.action == OpAction::InsertList)
            new_elems.add(key_from_id(id), key_from_id(op.obj));
    }
    return {};
}

void Document::State::apply_op(const Op& op, OpId id) {
    Object* target = find_object(op.obj);
    Object* child = nullptr;
    const Scalar* scalar = nullptr;
    if (makes_object(op.action)) {
        ObjId child_id{id.counter, id.actor};
        child = &object_arena.emplace_back(made_kind(op.action), child_id);
        objects.add(key_from_id(id), child);
    } else if (op.action == OpAction::Insert) {
        scalar = &scalar_arena.emplace_back(op.value);
    }
    switch (op.action) {
        case OpAction::Put:
        case OpAction::MakeMap:
        case OpAction::MakeList:
        case OpAction::DeleteKey: {
            Register& reg = target->map.ensure(intern(op.key));
            // Last writer wins per key: an op that does not order after the register's current id
            // changes nothing, not even the version. A delete also takes the register id, so a put
            // ordered before an applied delete is still ignored.
            if (reg.id != 0 && !order().greater(id, id_from_key(reg.id))) break;
            target->version = next_object_version();
            reg.id = key_from_id(id);
            if (child)
                reg.set_object(child);
            else if (op.action == OpAction::Put)
                reg.set_scalar(op.value);
            else
                reg.clear();
            break;
        }
        case OpAction::Insert:
        case OpAction::InsertMap:
        case OpAction::InsertList: {
            ListElem* e = target->list->insert_after(op.elem, id, order());
            e->scalar = scalar;
            e->child = child;
            break;
        }
        case OpAction::DeleteElem:
            if (ListElem* e = target->list->find(op.elem)) target->list->remove(e);
            break;
    }
    // Tracking the greatest counter seen, local or remote, makes the next local op order after all
    // of them.
    max_op = std::max(max_op, id.counter);
}

OpId Document::State::next_local_id() {
    return OpId{max_op + 1, self};
}

void Document::State::add_local(Op op) {
    OpId id = next_local_id();
    // The first op after a commit fixes the change's start counter, and the ops after it follow
    // with consecutive counters.
    if (pending.empty()) pending_start = id.counter;
    apply_op(op, id);
    last_op[self] = id.counter;
    pending.push_back(std::move(op));
}

}  // namespace crdt
