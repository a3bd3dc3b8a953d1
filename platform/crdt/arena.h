#pragma once
// Stable storage for many objects made one after the other: blocks of
// kBlock objects each, so objects made in sequence (the maps of one list, as
// a review adds them) sit next to each other in memory and a pass over them
// reads memory in order. Objects live until the arena is destroyed.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace crdt {

template <class T, std::size_t kBlock = 64>
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        for (std::size_t i = 0; i < m_size; ++i) at(i)->~T();
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (m_size == m_blocks.size() * kBlock) m_blocks.push_back(std::make_unique<Block>());
        T* slot = new (at(m_size)) T(std::forward<Args>(args)...);
        ++m_size;
        return *slot;
    }
    std::size_t size() const { return m_size; }

private:
    struct Block {
        alignas(T) std::byte bytes[sizeof(T) * kBlock];
    };
    T* at(std::size_t i) { return std::launder(reinterpret_cast<T*>(m_blocks[i / kBlock]->bytes + sizeof(T) * (i % kBlock))); }

    std::vector<std::unique_ptr<Block>> m_blocks;
    std::size_t m_size = 0;
};

}  // namespace crdt
