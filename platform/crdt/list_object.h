#pragma once
// The materialised state of one list: an RGA sequence. Elements, deleted ones
// included, are kept in order in chunks of at most kMaxChunk pointers so that
// an insert moves a few pointers, not the whole list; a second vector holds
// only the visible elements, so reading by index is O(1). Finding the visible
// index of an element costs one pass over the chunk counts (n / 32 adds).

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/crdt/object_index.h"
#include "platform/crdt/op.h"

namespace crdt {

struct ListChunk;
struct Object;

struct ListElem {
    std::uint64_t id = 0;            // the insert op, as key_from_id
    const Scalar* scalar = nullptr;  // borrowed: the document's value arena
    Object* child = nullptr;         // borrowed: the nested map or list, owned by the document
    ListChunk* chunk = nullptr;      // borrowed: the list owns its chunks
    bool visible = true;
    OpId op_id() const { return id_from_key(id); }
};

struct ListChunk {
    std::vector<ListElem*> elems;
    std::uint32_t visible = 0;
    std::uint32_t index = 0;  // position in the list's chunk vector
};

class ListObject {
public:
    std::size_t length() const { return m_visible.size(); }
    const ListElem* at(std::size_t index) const { return m_visible[index]; }
    const std::vector<ListElem*>& visible() const { return m_visible; }
    ListElem* find(OpId id);
    bool contains(OpId id) const { return m_by_id.find(key_from_id(id)) != nullptr; }

    // Places a new element after `ref` (counter 0: the head), skipping the
    // elements with greater ids that were inserted after `ref` concurrently,
    // so every replica ends with the same order. `ref` must exist.
    ListElem* insert_after(OpId ref, OpId id, const IdOrder& order);
    // Hides an element; deleting twice is harmless.
    void remove(ListElem* elem);

private:
    static constexpr std::size_t kMaxChunk = 64;

    std::size_t offset_in_chunk(const ListElem* elem) const;
    std::size_t visible_before(const ListChunk* chunk, std::size_t offset) const;
    void split(ListChunk* chunk);

    std::vector<std::unique_ptr<ListChunk>> m_chunks;
    std::vector<ListElem*> m_visible;
    std::deque<ListElem> m_store;  // stable addresses for the pointers above
    IdIndex<ListElem> m_by_id;
};

}  // namespace crdt
