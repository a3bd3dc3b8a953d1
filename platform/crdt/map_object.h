#pragma once
// The materialised state of one map: per key, the op with the greatest id
// and its value. A delete is an op too, so the register converges to the same
// winner whatever order the ops arrive in. Small maps (the common case: an
// annotation has ten keys) are a flat vector searched linearly, which beats
// hashing; larger maps add a hash index.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/crdt/op.h"

namespace crdt {

struct Object;

// A register keeps its scalar inline, next to the key it is found by: a
// whole list of maps is read every frame, so the cost of a read is the
// memory it touches. The key's length and first seven bytes are kept inline
// too, so a lookup of a short key never leaves the register. A string value
// also keeps its hash up front, so a scan for an element by its id compares
// the first bytes of each register instead of following the string's heap
// pointer.
struct Register {
    std::uint64_t key_head = 0;        // key_head_of(*key)
    std::uint32_t text_hash = 0;       // text_hash_of(the string) when the value is a string
    bool has_value = false;            // false when the winner is a delete or an object
    const std::string* key = nullptr;  // borrowed: interned by the document
    std::uint64_t id = 0;              // the winning op, as key_from_id; 0 while empty
    Object* object = nullptr;          // borrowed: the nested object, owned by the document
    Scalar value;                      // when the winner put a scalar

    bool present() const { return has_value || object != nullptr; }
    const Scalar* scalar() const { return has_value ? &value : nullptr; }
    Object* child() const { return object; }
    // Whether the value is the string `text`, whose text_hash_of is `hash`.
    bool holds_text(std::string_view text, std::uint32_t hash) const;
    void set_scalar(const Scalar& v);
    void set_object(Object* child) {
        value = Null{};
        has_value = false;
        text_hash = 0;
        object = child;
    }
    void clear() {
        value = Null{};
        has_value = false;
        text_hash = 0;
        object = nullptr;
    }
};

// 32 bits are enough to pass over the other strings; a match is confirmed by
// comparing the string itself.
inline std::uint32_t text_hash_of(std::string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
}

inline bool Register::holds_text(std::string_view text, std::uint32_t hash) const {
    if (!has_value || text_hash != hash) return false;
    const auto* s = std::get_if<std::string>(&value);
    return s && *s == text;
}

inline void Register::set_scalar(const Scalar& v) {
    value = v;
    const auto* s = std::get_if<std::string>(&value);
    text_hash = s ? text_hash_of(*s) : 0;
    has_value = true;
    object = nullptr;
}

inline std::uint64_t key_head_of(std::string_view key) {
    std::uint64_t head = key.size() < 255 ? key.size() : 255;
    std::memcpy(reinterpret_cast<char*>(&head) + 1, key.data(), key.size() < 7 ? key.size() : 7);
    return head;
}

class MapObject {
public:
    const Register* find(std::string_view key) const { return find(key, key_head_of(key)); }
    // The same with key_head_of(key) worked out by the caller, for loops
    // that look up one key in many maps.
    const Register* find(std::string_view key, std::uint64_t head) const;
    // The same, trying the entry at `hint` first; `hint` is set to where the
    // key was found.
    const Register* find(std::string_view key, std::uint64_t head, std::uint32_t& hint) const {
        const Register* regs = data();
        if (hint < m_size && regs[hint].key_head == head && (key.size() <= 7 || *regs[hint].key == key))
            return regs + hint;
        return find_and_hint(key, head, hint);
    }
    // The register for the interned `key`, created empty when missing.
    Register& ensure(const std::string* key);
    std::span<const Register> entries() const { return std::span<const Register>(data(), m_size); }

private:
    // Registers live inline up to kInline keys (a review record has about
    // ten), so the object and its values share cache lines; larger maps move
    // them to the heap and add a hash index.
    static constexpr std::uint32_t kInline = 10;
    static constexpr std::size_t kIndexFrom = 16;
    const Register* find_and_hint(std::string_view key, std::uint64_t head, std::uint32_t& hint) const;
    const Register* data() const { return m_heap ? m_heap.get() : m_inline.data(); }
    Register* data() { return m_heap ? m_heap.get() : m_inline.data(); }

    // The small fields first, so a lookup reads them and the first
    // registers from neighbouring cache lines.
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = kInline;
    std::unique_ptr<Register[]> m_heap;
    std::unique_ptr<std::unordered_map<std::string_view, std::uint32_t>> m_index;  // key -> entry
    std::array<Register, kInline> m_inline{};
};

}  // namespace crdt
