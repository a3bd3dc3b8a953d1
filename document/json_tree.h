#pragma once
// A JSON reader that keeps what nlohmann::json's value type loses: object
// members in their written order, repeated member names, and the difference
// between integer and float literals. Nesting is limited so hostile input
// cannot exhaust the stack of the recursive decoders that walk the tree.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace pdf_viewer::document {

struct JsonMember;

struct JsonNode {
    using Array = std::vector<JsonNode>;
    using Object = std::vector<JsonMember>;  // written order, duplicates kept
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array,
                 Object>
        value;
};

struct JsonMember {
    std::string key;
    JsonNode value;
};

// Objects and arrays may nest this deep; one level deeper is an error.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses exactly one JSON value, optionally surrounded by whitespace.
// Errors: the reader's syntax message, or "recursion limit exceeded".
base::Result<JsonNode> parse_json_tree(std::string_view text);

}  // namespace pdf_viewer::document
