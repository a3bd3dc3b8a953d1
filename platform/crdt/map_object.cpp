#include "platform/crdt/map_object.h"

namespace crdt {

const Register* MapObject::find(std::string_view key) const {
    if (m_index) {
        auto it = m_index->find(key);
        return it == m_index->end() ? nullptr : &m_entries[it->second];
    }
    const std::uint64_t head = key_head_of(key);
    for (const Register& reg : m_entries)
        if (reg.key_head == head && (key.size() <= 7 || *reg.key == key)) return &reg;
    return nullptr;
}

Register& MapObject::ensure(const std::string* key) {
    if (const Register* r = find(*key)) return const_cast<Register&>(*r);
    if (m_entries.empty()) m_entries.reserve(kFirstCapacity);
    m_entries.push_back(Register{key, key_head_of(*key)});
    if (!m_index && m_entries.size() > kIndexFrom) {
        m_index = std::make_unique<std::unordered_map<std::string_view, std::uint32_t>>();
        for (std::uint32_t i = 0; i < m_entries.size(); ++i) m_index->emplace(*m_entries[i].key, i);
    } else if (m_index) {
        m_index->emplace(*key, static_cast<std::uint32_t>(m_entries.size() - 1));
    }
    return m_entries.back();
}

}  // namespace crdt
