#pragma once
// The materialised state of one map: per key, the op with the greatest id
// and its value. A delete is an op too, so the register converges to the same
// winner whatever order the ops arrive in. Small maps (the common case: an
// annotation has ten keys) are a flat vector searched linearly, which beats
// hashing; larger maps add a hash index.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/crdt/op.h"

namespace crdt {

struct Object;

// 32 bytes, so that a map of ten keys fits in five cache lines: reading a
// whole list of maps is bound by memory traffic.
struct Register {
    const std::string* key = nullptr;  // borrowed: interned by the document
    std::uint64_t id = 0;              // the winning op, as key_from_id; 0 while empty
    const Scalar* scalar = nullptr;    // borrowed: the document's value arena
    Object* child = nullptr;           // borrowed: the nested object, owned by the document
    bool present() const { return scalar != nullptr || child != nullptr; }
};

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
