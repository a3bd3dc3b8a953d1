#pragma once
// Finds a change's position in the history by its hash: open addressing
// over 32-bit positions, with the hashes themselves kept in the history, so
// the index costs 4 to 8 bytes per change and a lookup touches one slot run
// and one history entry.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/crdt/document.h"

namespace crdt {

class ChangeIndex {
public:
    explicit ChangeIndex(const std::vector<Change>& history) : m_history(history) {}

    std::optional<std::uint32_t> find(const ChangeHash& hash) const {
        if (m_slots.empty()) return std::nullopt;
        for (std::size_t i = slot_of(hash);; i = (i + 1) & m_mask) {
            std::uint32_t s = m_slots[i];
            if (s == 0) return std::nullopt;
            if (m_history[s - 1].hash == hash) return s - 1;
        }
    }
    bool contains(const ChangeHash& hash) const { return find(hash).has_value(); }

    // Records that history[position] holds `hash`; the hash must be new.
    void add(const ChangeHash& hash, std::uint32_t position) {
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        insert(hash, position);
        ++m_count;
    }

    void reserve(std::size_t count) {
        while (count * 2 > m_slots.size()) grow();
    }

private:
    std::size_t slot_of(const ChangeHash& hash) const {
        std::uint64_t v;
        std::memcpy(&v, hash.data(), sizeof v);  // SHA-256 output: already uniform
        return static_cast<std::size_t>(v) & m_mask;
    }
    void insert(const ChangeHash& hash, std::uint32_t position) {
        std::size_t i = slot_of(hash);
        while (m_slots[i] != 0) i = (i + 1) & m_mask;
        m_slots[i] = position + 1;
    }
    void grow() {
        std::vector<std::uint32_t> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        m_mask = m_slots.size() - 1;
        for (std::uint32_t s : old)
            if (s != 0) insert(m_history[s - 1].hash, s - 1);
    }

    const std::vector<Change>& m_history;  // borrowed: the owning state's history
    std::vector<std::uint32_t> m_slots;    // position + 1; 0 = empty
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

}  // namespace crdt
