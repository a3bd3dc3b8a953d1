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
#include <utility>
#include <vector>

#include "platform/crdt/op.h"

namespace crdt {

struct Object;

struct Register {
    OpId id;                  // the winning op
    bool present = false;     // false when the winning op is a delete
    Object* child = nullptr;  // borrowed: the nested object when the value is one
    Value value;
};

class MapObject {
public:
    const Register* find(std::string_view key) const;
    // The register for `key`, created empty (id 0, absent) when missing.
    Register& ensure(std::string_view key);
    const std::vector<std::pair<std::string, Register>>& entries() const { return m_entries; }

private:
    static constexpr std::size_t kIndexFrom = 16;
    std::vector<std::pair<std::string, Register>> m_entries;
    std::unique_ptr<std::unordered_map<std::string, std::uint32_t>> m_index;  // key -> entry
};

}  // namespace crdt
