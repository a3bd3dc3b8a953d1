#pragma once
// The materialised state of one map: per key, the op with the greatest id
// and its value. A delete is an op too, so the register converges to the same
// winner whatever order the ops arrive in. Small maps (the common case: an
// annotation has ten keys) are a flat vector searched linearly, which beats
// hashing; larger maps add a hash index.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/crdt/op.h"

namespace crdt {

struct Object;

// 32 bytes, so that a map of ten keys fits in five cache lines: reading a
// whole list of maps is bound by memory traffic. The key's length and first
// seven bytes are kept inline, so a lookup of a short key never leaves the
// register.
struct Register {
    const std::string* key = nullptr;  // borrowed: interned by the document
    std::uint64_t key_head = 0;        // key_head_of(*key)
    std::uint64_t id = 0;              // the winning op, as key_from_id; 0 while empty
    // The value: a borrowed Scalar (the document's value arena), or a
    // borrowed Object (owned by the document) tagged with the low bit; 0 when
    // the winning op is a delete.
    std::uintptr_t value = 0;

    bool present() const { return value != 0; }
    const Scalar* scalar() const { return value & 1 ? nullptr : reinterpret_cast<const Scalar*>(value); }
    Object* child() const { return value & 1 ? reinterpret_cast<Object*>(value & ~std::uintptr_t{1}) : nullptr; }
    void set(const Scalar* scalar, Object* child) {
        value = child ? reinterpret_cast<std::uintptr_t>(child) | 1 : reinterpret_cast<std::uintptr_t>(scalar);
    }
};

inline std::uint64_t key_head_of(std::string_view key) {
    std::uint64_t head = key.size() < 255 ? key.size() : 255;
    std::memcpy(reinterpret_cast<char*>(&head) + 1, key.data(), key.size() < 7 ? key.size() : 7);
    return head;
}

class MapObject {
public:
    const Register* find(std::string_view key) const;
    // The register for the interned `key`, created empty when missing.
    Register& ensure(const std::string* key);
    const std::vector<Register>& entries() const { return m_entries; }

private:
    static constexpr std::size_t kIndexFrom = 16;
    static constexpr std::size_t kFirstCapacity = 10;  // a review record's usual size
    std::vector<Register> m_entries;
    std::unique_ptr<std::unordered_map<std::string_view, std::uint32_t>> m_index;  // key -> entry
};

}  // namespace crdt
