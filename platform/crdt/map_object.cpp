#include "platform/crdt/map_object.h"

namespace crdt {

const Register* MapObject::find(std::string_view key) const {
    if (m_index) {
        auto it = m_index->find(std::string(key));
        return it == m_index->end() ? nullptr : &m_entries[it->second].second;
    }
    for (const auto& [k, reg] : m_entries)
        if (k.size() == key.size() && k == key) return &reg;
    return nullptr;
}

Register& MapObject::ensure(std::string_view key) {
    if (const Register* r = find(key)) return const_cast<Register&>(*r);
    m_entries.emplace_back(std::string(key), Register{});
    if (!m_index && m_entries.size() > kIndexFrom) {
        m_index = std::make_unique<std::unordered_map<std::string, std::uint32_t>>();
        for (std::uint32_t i = 0; i < m_entries.size(); ++i) m_index->emplace(m_entries[i].first, i);
    } else if (m_index) {
        m_index->emplace(m_entries.back().first, static_cast<std::uint32_t>(m_entries.size() - 1));
    }
    return m_entries.back().second;
}

}  // namespace crdt
