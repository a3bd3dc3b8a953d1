/*
 * Implements ordered insert and delete for the list. insert_after finds the reference element
 * through the id index and walks past concurrent inserts with greater ids. It then stores the
 * element in the deque, indexes it, and places its pointer in its chunk and in the visible vector,
 * at the position visible_before computes. remove only hides an element, so it stays a valid
 * insert reference. split keeps chunks at most kMaxChunk long and renumbers the chunk indexes that
 * visible_before relies on.
 */
#include "platform/crdt/list_object.h"

#include <algorithm>
#include <cassert>

namespace crdt {

ListElem* ListObject::find(OpId id) {
    return m_by_id.find(key_from_id(id));
}

std::size_t ListObject::offset_in_chunk(const ListElem* elem) const {
    const auto& elems = elem->chunk->elems;
    // Recent elements sit near the end of their chunk more often than not.
    for (std::size_t i = elems.size(); i-- > 0;)
        if (elems[i] == elem) return i;
    assert(false && "element missing from its chunk");
    return 0;
}

std::size_t ListObject::visible_before(const ListChunk* chunk, std::size_t offset) const {
    std::size_t n = 0;
    // Example: two earlier chunks with 3 and 5 visible elements, plus one visible element before
    // offset, give index 9 in m_visible.
    for (std::uint32_t i = 0; i < chunk->index; ++i) n += m_chunks[i]->visible;
    for (std::size_t i = 0; i < offset; ++i) n += chunk->elems[i]->visible ? 1 : 0;
    return n;
}

ListElem* ListObject::insert_after(OpId ref, OpId id, const IdOrder& order) {
    if (m_chunks.empty()) m_chunks.push_back(std::make_unique<ListChunk>());
    ListChunk* chunk = m_chunks.front().get();
    std::size_t offset = 0;
    if (ref.counter != 0) {
        ListElem* r = find(ref);
        assert(r && "insert after an unknown element");
        chunk = r->chunk;
        offset = offset_in_chunk(r) + 1;
    }
    // Skip concurrent inserts at the same place that sort before us.
    for (;;) {
        // At a chunk's end, the walk moves into the next chunk only if that chunk's first element
        // also sorts after the new id.
        if (offset == chunk->elems.size()) {
            if (chunk->index + 1 == m_chunks.size()) break;
            ListChunk* next = m_chunks[chunk->index + 1].get();
            if (!order.greater(next->elems.front()->op_id(), id)) break;
            chunk = next;
            offset = 0;
        }
        if (!order.greater(chunk->elems[offset]->op_id(), id)) break;
        ++offset;
    }

    ListElem& e = m_store.emplace_back();
    e.id = key_from_id(id);
    e.chunk = chunk;
    m_by_id.add(e.id, &e);
    // This is counted before the insert below, so the new element is not included in its own
    // visible index.
    std::size_t vis = visible_before(chunk, offset);
    chunk->elems.insert(chunk->elems.begin() + static_cast<std::ptrdiff_t>(offset), &e);
    chunk->visible += 1;
    m_visible.insert(m_visible.begin() + static_cast<std::ptrdiff_t>(vis), &e);
    if (chunk->elems.size() > kMaxChunk) split(chunk);
    return &e;
}

void ListObject::remove(ListElem* elem) {
    // The element stays in its chunk and in m_by_id as a hidden entry, so later inserts that name
    // it as ref still find it.
    if (!elem->visible) return;
    std::size_t vis = visible_before(elem->chunk, offset_in_chunk(elem));
    m_visible.erase(m_visible.begin() + static_cast<std::ptrdiff_t>(vis));
    elem->chunk->visible -= 1;
    elem->visible = false;
}

void ListObject::split(ListChunk* chunk) {
    auto fresh = std::make_unique<ListChunk>();
    std::size_t half = chunk->elems.size() / 2;
    fresh->elems.assign(chunk->elems.begin() + static_cast<std::ptrdiff_t>(half), chunk->elems.end());
    chunk->elems.resize(half);
    for (ListElem* e : fresh->elems) {
        e->chunk = fresh.get();
        if (e->visible) fresh->visible += 1;
    }
    chunk->visible -= fresh->visible;
    std::uint32_t at = chunk->index + 1;
    m_chunks.insert(m_chunks.begin() + at, std::move(fresh));
    // Every later chunk shifts by one, and visible_before and insert_after read chunk->index as
    // the position in m_chunks.
    for (std::size_t i = at; i < m_chunks.size(); ++i) m_chunks[i]->index = static_cast<std::uint32_t>(i);
}

}  // namespace crdt
