#pragma once
// Finds a map or list, or a list element, by its id (key_from_id): open
// addressing with linear probing over (key, pointer) pairs, so a lookup
// usually touches one cache line. Every op looks up its target, and reads
// look up the object they name.

#include <cstdint>
#include <vector>

namespace crdt {

template <class T>
class IdIndex {
public:
    T* find(std::uint64_t key) const {
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = slot_of(key);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.key == key) return s.object;
            if (s.key == kEmpty) return nullptr;
        }
    }
    // Adds `key` unless present; returns whether it was added.
    bool add(std::uint64_t key, T* object) {
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        std::size_t i = slot_of(key);
        while (m_slots[i].key != kEmpty) {
            if (m_slots[i].key == key) return false;
            i = (i + 1) & m_mask;
        }
        m_slots[i] = Slot{key, object};
        ++m_count;
        return true;
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // never a real key: counters have 40 bits
    struct Slot {
        std::uint64_t key = kEmpty;
        T* object = nullptr;
    };

    std::size_t slot_of(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
    }
    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (const Slot& s : old)
            if (s.key != kEmpty) add(s.key, s.object);
    }

    std::vector<Slot> m_slots;  // allocated on the first add
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

struct Object;
using ObjectIndex = IdIndex<Object>;

}  // namespace crdt
