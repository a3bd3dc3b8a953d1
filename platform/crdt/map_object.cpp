/*
 * Looks up and creates the registers of a map. A small map is scanned linearly by key head, and a
 * hash index from key to register position is added once the map grows past kIndexFrom keys.
 */
#include "platform/crdt/map_object.h"

#include <algorithm>

namespace crdt {

const Register* MapObject::find(std::string_view key, std::uint64_t head) const {
    if (m_index) {
        auto it = m_index->find(key);
        return it == m_index->end() ? nullptr : data() + it->second;
    }
    const Register* regs = data();
    for (std::uint32_t i = 0; i < m_size; ++i)
        if (regs[i].key_head == head && (key.size() <= 7 || *regs[i].key == key)) return regs + i;
    return nullptr;
}

const Register* MapObject::find_and_hint(std::string_view key, std::uint64_t head, std::uint32_t& hint) const {
    const Register* found = find(key, head);
    if (found) hint = static_cast<std::uint32_t>(found - data());
    return found;
}

Register& MapObject::ensure(const std::string* key) {
    if (const Register* r = find(*key)) return const_cast<Register&>(*r);
    if (m_size == m_capacity) {
        auto grown = std::make_unique<Register[]>(m_capacity * 2);
        std::move(data(), data() + m_size, grown.get());
        m_heap = std::move(grown);
        m_capacity *= 2;
    }
    Register* regs = data();
    Register& fresh = regs[m_size];
    fresh = Register();
    fresh.key = key;
    fresh.key_head = key_head_of(*key);
    ++m_size;
    // The index stores positions rather than pointers, so moving the registers to the heap does
    // not invalidate it. It is built from all entries when the 17th key arrives.
    if (!m_index && m_size > kIndexFrom) {
        m_index = std::make_unique<std::unordered_map<std::string_view, std::uint32_t>>();
        for (std::uint32_t i = 0; i < m_size; ++i) m_index->emplace(*regs[i].key, i);
    } else if (m_index) {
        m_index->emplace(*key, m_size - 1);
    }
    return regs[m_size - 1];
}

}  // namespace crdt
