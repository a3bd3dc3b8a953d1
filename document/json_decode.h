#pragma once
// Typed reads from a JsonNode with the decoder's messages: the value's
// description and what was expected ("invalid type: string \"a\", expected
// u64"). The struct reader implements the object and array forms of records.

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/json_tree.h"
#include "document/review_action.h"
#include "platform/base/result.h"

namespace pdf_viewer::document::json_decode {

// "integer `5`", "string \"a\"", "map", ... for error messages.
std::string describe(const JsonNode& node);
base::Error invalid_type(const JsonNode& node, std::string_view expected);

base::Result<std::string> read_text(const JsonNode& node);
base::Result<std::uint64_t> read_u64(const JsonNode& node);
base::Result<std::uint32_t> read_u32(const JsonNode& node);
base::Result<std::int64_t> read_i64(const JsonNode& node);
base::Result<double> read_f64(const JsonNode& node);
base::Result<bool> read_bool(const JsonNode& node);
base::Result<Point> read_point(const JsonNode& node);
base::Result<std::vector<Point>> read_points(const JsonNode& node);
base::Result<std::vector<Stroke>> read_strokes(const JsonNode& node);

// An element of a record: its name, whether it may be absent or null, how
// it is read into the record, and whether it was appended to the record
// after its first release (then the array form may end before it).
template <class T>
struct Field {
    std::string_view name;
    bool optional;
    base::Status (*read)(const JsonNode&, T&);
    bool appended = false;
};

// Reads one JSON element with Reader and stores it in the record's member.
template <class T, auto Member, auto Reader>
base::Status read_into(const JsonNode& node, T& out) {
    out.*Member = TRY(Reader(node));
    return {};
}

template <class T, auto Member, auto Reader>
constexpr Field<T> field(std::string_view name) {
    return Field<T>{name, false, &read_into<T, Member, Reader>};
}

template <class T, auto Member, auto Reader>
constexpr Field<T> optional_field(std::string_view name) {
    return Field<T>{name, true, &read_into<T, Member, Reader>};
}

// Appended fields follow every other field of their record.
template <class T, auto Member, auto Reader>
constexpr Field<T> appended_field(std::string_view name) {
    return Field<T>{name, true, &read_into<T, Member, Reader>, true};
}

inline bool is_null(const JsonNode& node) { return std::holds_alternative<std::nullptr_t>(node.value); }

// Reads a record given as an object (any order, unknown members ignored,
// repeats refused) or as an array of fields.size() elements, or fewer by
// appended fields missing from its end. `expecting` is the phrase used in
// length and type errors.
template <class T>
base::Result<T> read_struct(const JsonNode& node, std::string_view expecting,
                            std::span<const Field<T>> fields) {
    T out{};
    if (const auto* array = std::get_if<JsonNode::Array>(&node.value)) {
        std::size_t shortest = fields.size();
        while (shortest > 0 && fields[shortest - 1].appended) --shortest;
        if (array->size() < shortest || array->size() > fields.size())
            return base::fail(base::ErrorKind::Corrupt, "invalid length {}, expected {}",
                              array->size(), expecting);
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (fields[i].optional && is_null((*array)[i])) continue;
            TRY_STATUS(fields[i].read((*array)[i], out));
        }
        return out;
    }
    const auto* object = std::get_if<JsonNode::Object>(&node.value);
    if (!object) return std::unexpected(invalid_type(node, expecting));
    std::array<bool, 16> seen{};
    assert(fields.size() <= seen.size());  // our records have at most 10 fields
    for (const auto& member : *object) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name != member.key) continue;
            if (seen[i])
                return base::fail(base::ErrorKind::Corrupt, "duplicate field `{}`", fields[i].name);
            seen[i] = true;
            if (!(fields[i].optional && is_null(member.value)))
                TRY_STATUS(fields[i].read(member.value, out));
            break;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && !fields[i].optional)
            return base::fail(base::ErrorKind::Corrupt, "missing field `{}`", fields[i].name);
    return out;
}

// The expecting phrase of a record: "struct ImportedPage with 5 elements".
std::string struct_phrase(std::string_view kind, std::string_view name, std::size_t count);

// Splits an externally tagged union value into its variant name and fields:
// an object with exactly one member, or a bare string naming a variant that
// carries no fields (`fields` is null then). `names` lists the accepted
// variant names for the unknown-variant message.
struct Tagged {
    std::size_t index;
    const JsonNode* fields;  // borrowed from the node; null for the bare-string form
};
base::Result<Tagged> read_enum_tag(const JsonNode& node, std::string_view union_name,
                                   std::span<const std::string_view> names);
// The same for unions whose every variant has fields: the bare-string form is
// refused.
base::Result<Tagged> read_tag(const JsonNode& node, std::string_view union_name,
                              std::span<const std::string_view> names);

// The fields of a variant without any: absent (bare-string form) or null.
base::Status read_unit_variant(const Tagged& tag);
// Refuses the bare-string form for a variant that has fields.
base::Result<const JsonNode*> struct_variant_fields(const Tagged& tag);

}  // namespace pdf_viewer::document::json_decode
