/*
 * Test helpers build fixed 16-byte actor ids, unwrap results while logging failures, copy the
 * missing changes between two crdt::Document replicas by comparing against heads, and read a child
 * object id from a map.
 */
#pragma once
// Helpers shared by the CRDT tests.

#include <gtest/gtest.h>

#include <vector>

#include "platform/crdt/document.h"

namespace crdt_test {

inline crdt::Bytes actor(std::uint8_t n) { return crdt::Bytes(16, n); }

inline crdt::ObjId expect_obj(base::Result<crdt::ObjId> r) {
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    return r.value_or(crdt::ObjId{});
}

inline std::vector<crdt::Bytes> bytes_of(const std::vector<crdt::Change>& changes) {
    std::vector<crdt::Bytes> out;
    for (const auto& c : changes) out.push_back(c.bytes);
    return out;
}

// Sends `from` everything `to` lacks.
inline void sync_into(crdt::Document& to, crdt::Document& from) {
    auto status = to.apply_changes(bytes_of(from.changes_since(to.get_heads())));
    ASSERT_TRUE(status.has_value()) << status.error().message;
}

inline void sync_both(crdt::Document& a, crdt::Document& b) {
    // Both head sets are taken before either side applies anything, so each replica receives only
    // what the other held at the start.
    auto a_heads = a.get_heads();
    auto b_heads = b.get_heads();
    auto to_b = bytes_of(a.changes_since(b_heads));
    auto to_a = bytes_of(b.changes_since(a_heads));
    ASSERT_TRUE(a.apply_changes(to_a).has_value());
    ASSERT_TRUE(b.apply_changes(to_b).has_value());
}

inline crdt::ObjId obj_at(const crdt::Document& doc, crdt::ObjId map, std::string_view key) {
    auto v = doc.get(map, key);
    // A missing key, or a value that is not an object reference, yields the sentinel ObjId{~0ull,
    // 0} instead of failing.
    if (!v || !std::holds_alternative<crdt::ObjRef>(*v)) return crdt::ObjId{~0ull, 0};
    return std::get<crdt::ObjRef>(*v).id;
}

}  // namespace crdt_test
