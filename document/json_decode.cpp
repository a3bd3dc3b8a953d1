/*
 * Turns JsonNode values into typed values and builds the error texts for mismatches. describe
 * names the value, and invalid_type or invalid_value wraps that name with what was expected in a
 * Corrupt error. The scalar readers check the node's alternative, and the integer readers also
 * check the range. The point, point-list and stroke readers build on one another. The tag readers
 * split an externally tagged union into a variant index and its borrowed fields, which the caller
 * then reads.
 */
#include "document/json_decode.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace pdf_viewer::document::json_decode {
namespace {

std::string float_text(double v) {
    std::string text = fmt::format("{}", v);
    // Integral doubles print with no fraction, so ".0" is added: 1.0 prints "1" and becomes "1.0".
    // Text that already has a point or an exponent is left unchanged, and so are non-finite
    // values.
    if (std::isfinite(v) && text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

// Used when the type is right but the value is out of range, unlike invalid_type.
base::Error invalid_value(const JsonNode& node, std::string_view expected) {
    return base::Error{base::ErrorKind::Corrupt,
                       fmt::format("invalid value: {}, expected {}", describe(node), expected)};
}

// Reads an integer literal of any sign into [min, max]; floats are type errors.
template <class Int>
base::Result<Int> read_integer(const JsonNode& node, std::string_view expected) {
    // A signed literal needs a check only for unsigned targets. For example, read_u32 rejects -1
    // and 5000000000 with "invalid value"; for i64 the cast is exact.
    if (const auto* s = std::get_if<std::int64_t>(&node.value)) {
        if constexpr (std::is_unsigned_v<Int>) {
            if (*s < 0 || static_cast<std::uint64_t>(*s) > std::numeric_limits<Int>::max())
                return std::unexpected(invalid_value(node, expected));
        }
        return static_cast<Int>(*s);
    }
    // Literals above the int64 range arrive as uint64. For i64, 9223372036854775808 is rejected as
    // a value error.
    if (const auto* u = std::get_if<std::uint64_t>(&node.value)) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return std::unexpected(invalid_value(node, expected));
        return static_cast<Int>(*u);
    }
    // Doubles, including ones like 5.0, are type errors here and are never truncated.
    return std::unexpected(invalid_type(node, expected));
}

}  // namespace

std::string describe(const JsonNode& node) {
    struct Describe {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool v) const { return fmt::format("boolean `{}`", v); }
        std::string operator()(std::int64_t v) const { return fmt::format("integer `{}`", v); }
        std::string operator()(std::uint64_t v) const { return fmt::format("integer `{}`", v); }
        std::string operator()(double v) const { return fmt::format("floating point `{}`", float_text(v)); }
        // The debug format writes the string quoted with escapes, giving messages like string "a".
        std::string operator()(const std::string& v) const { return fmt::format("string {:?}", v); }
        std::string operator()(const JsonNode::Array&) const { return "sequence"; }
        std::string operator()(const JsonNode::Object&) const { return "map"; }
    };
    return std::visit(Describe{}, node.value);
}

base::Error invalid_type(const JsonNode& node, std::string_view expected) {
    return base::Error{base::ErrorKind::Corrupt,
                       fmt::format("invalid type: {}, expected {}", describe(node), expected)};
}

base::Result<std::string> read_text(const JsonNode& node) {
    if (const auto* s = std::get_if<std::string>(&node.value)) return *s;
    return std::unexpected(invalid_type(node, "a string"));
}

base::Result<std::uint64_t> read_u64(const JsonNode& node) { return read_integer<std::uint64_t>(node, "u64"); }
base::Result<std::uint32_t> read_u32(const JsonNode& node) { return read_integer<std::uint32_t>(node, "u32"); }
base::Result<std::int64_t> read_i64(const JsonNode& node) { return read_integer<std::int64_t>(node, "i64"); }

// Integer literals are accepted and converted. Very large uint64 values may round to the nearest
// double.
base::Result<double> read_f64(const JsonNode& node) {
    if (const auto* d = std::get_if<double>(&node.value)) return *d;
    if (const auto* s = std::get_if<std::int64_t>(&node.value)) return static_cast<double>(*s);
    if (const auto* u = std::get_if<std::uint64_t>(&node.value)) return static_cast<double>(*u);
    return std::unexpected(invalid_type(node, "f64"));
}

base::Result<bool> read_bool(const JsonNode& node) {
    if (const auto* b = std::get_if<bool>(&node.value)) return *b;
    return std::unexpected(invalid_type(node, "a boolean"));
}

base::Result<Point> read_point(const JsonNode& node) {
    constexpr std::string_view kExpecting = "a tuple of size 2";
    const auto* array = std::get_if<JsonNode::Array>(&node.value);
    if (!array) return std::unexpected(invalid_type(node, kExpecting));
    // For example, [1, 2, 3] fails with "invalid length 3, expected a tuple of size 2".
    if (array->size() != 2)
        return base::fail(base::ErrorKind::Corrupt, "invalid length {}, expected {}", array->size(),
                          kExpecting);
    // Braced initialisation runs left to right, so a bad x is reported before y is read.
    return Point{TRY(read_f64((*array)[0])), TRY(read_f64((*array)[1]))};
}

base::Result<std::vector<Point>> read_points(const JsonNode& node) {
    const auto* array = std::get_if<JsonNode::Array>(&node.value);
    if (!array) return std::unexpected(invalid_type(node, "a sequence"));
    std::vector<Point> out;
    out.reserve(array->size());
    // The first malformed point fails the whole list. No partial result is returned.
    for (const auto& element : *array) out.push_back(TRY(read_point(element)));
    return out;
}

base::Result<std::vector<Stroke>> read_strokes(const JsonNode& node) {
    const auto* array = std::get_if<JsonNode::Array>(&node.value);
    if (!array) return std::unexpected(invalid_type(node, "a sequence"));
    std::vector<Stroke> out;
    out.reserve(array->size());
    for (const auto& element : *array) out.push_back(TRY(read_points(element)));
    return out;
}

std::string struct_phrase(std::string_view kind, std::string_view name, std::size_t count) {
    // For example, ("struct", "ImportedPage", 5) gives "struct ImportedPage with 5 elements", and
    // a count of 1 gives "element".
    return fmt::format("{} {} with {} element{}", kind, name, count, count == 1 ? "" : "s");
}

base::Result<Tagged> read_enum_tag(const JsonNode& node, std::string_view union_name,
                                   std::span<const std::string_view> names) {
    // A linear search gives the variant's position in names. On failure the message lists every
    // name in backticks, separated by commas.
    auto find = [&](const std::string& name) -> base::Result<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        std::string list;
        for (std::size_t i = 0; i < names.size(); ++i)
            list += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
        return base::fail(base::ErrorKind::Corrupt, "unknown variant `{}`, expected one of {}", name,
                          list);
    };
    // The bare-string form names a variant and carries no fields, so fields is null.
    if (const auto* name = std::get_if<std::string>(&node.value))
        return Tagged{TRY(find(*name)), nullptr};
    const auto* object = std::get_if<JsonNode::Object>(&node.value);
    if (!object) return std::unexpected(invalid_type(node, fmt::format("enum {}", union_name)));
    // {"A": …} is accepted, while {} or {"A": …, "B": …} fail on length before any name is
    // checked.
    if (object->size() != 1)
        return base::fail(base::ErrorKind::Corrupt, "invalid length {}, expected map with a single key",
                          object->size());
    const auto& member = object->front();
    return Tagged{TRY(find(member.key)), &member.value};
}

base::Result<Tagged> read_tag(const JsonNode& node, std::string_view union_name,
                              std::span<const std::string_view> names) {
    // Reuses read_enum_tag, then refuses a null fields pointer through struct_variant_fields.
    auto tag = TRY(read_enum_tag(node, union_name, names));
    if (auto fields = struct_variant_fields(tag); !fields) return std::unexpected(std::move(fields).error());
    return tag;
}

base::Status read_unit_variant(const Tagged& tag) {
    // Both "X" and {"X": null} pass. {"X": 5} is refused with the value described as integer `5`.
    if (tag.fields && !is_null(*tag.fields)) return std::unexpected(invalid_type(*tag.fields, "unit"));
    return {};
}

base::Result<const JsonNode*> struct_variant_fields(const Tagged& tag) {
    // A bare variant name carries no fields.
    if (!tag.fields)
        return base::fail(base::ErrorKind::Corrupt, "invalid type: unit variant, expected struct variant");
    // The returned pointer borrows from the node given to read_enum_tag and is valid only while
    // that node lives.
    return tag.fields;
}

}  // namespace pdf_viewer::document::json_decode
