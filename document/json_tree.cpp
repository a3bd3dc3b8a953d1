/*
 * Parses JSON text into a JsonNode tree by feeding nlohmann's SAX parser into TreeBuilder.
 * TreeBuilder appends each value to the innermost open container through a stack of pointers into
 * the tree it owns. A key event parks the member name until the next value or container claims it,
 * so object members keep their written order and repeated names. parse_json_tree turns a false
 * parse result or a thrown exception into a Corrupt error, and prefers the first message the
 * builder recorded.
 */
#include "document/json_tree.h"

#include <nlohmann/json.hpp>

namespace pdf_viewer::document {
namespace {

constexpr std::string_view kDepthError = "recursion limit exceeded";

// Builds a JsonNode tree from nlohmann's SAX events. The parser itself keeps
// no recursion, so the depth check here bounds the whole pipeline.
class TreeBuilder {
public:
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using string_t = std::string;
    using binary_t = nlohmann::json::binary_t;

    bool null() { return add(JsonNode{nullptr}); }
    bool boolean(bool v) { return add(JsonNode{v}); }
    bool number_integer(std::int64_t v) { return add(JsonNode{v}); }
    bool number_unsigned(std::uint64_t v) { return add(JsonNode{v}); }
    bool number_float(double v, const std::string&) { return add(JsonNode{v}); }
    bool string(std::string& v) { return add(JsonNode{std::move(v)}); }
    bool binary(binary_t&) { return fail_with("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(JsonNode{JsonNode::Object{}}); }
    bool key(std::string& k) {
        m_pending_key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonNode{JsonNode::Array{}}); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) {
        return fail_with(ex.what());
    }

    // Moves the tree out, so call it once, after a successful parse.
    JsonNode take_root() { return std::move(m_root); }
    const std::string& error() const { return m_error; }

private:
    // Only the first message is kept, and returning false makes sax_parse stop.
    bool fail_with(std::string message) {
        if (m_error.empty()) m_error = std::move(message);
        return false;
    }

    // Places a finished value in the innermost open container, or as the root.
    JsonNode* place(JsonNode&& node) {
        if (m_stack.empty()) {
            m_root = std::move(node);
            return &m_root;
        }
        JsonNode& parent = *m_stack.back();
        if (auto* array = std::get_if<JsonNode::Array>(&parent.value)) {
            array->push_back(std::move(node));
            return &array->back();
        }
        // The parent is not an array, so it is an object: the value takes the key parked by the
        // last key event, and m_pending_key is left moved-from.
        auto& object = std::get<JsonNode::Object>(parent.value);
        object.push_back(JsonMember{std::move(m_pending_key), std::move(node)});
        return &object.back().value;
    }

    bool add(JsonNode&& node) {
        place(std::move(node));
        return true;
    }

    bool open(JsonNode&& node) {
        // The check runs before the push: with 128 containers open, the 129th start fails, so
        // nesting of exactly kMaxJsonDepth is accepted.
        if (m_stack.size() >= kMaxJsonDepth) return fail_with(std::string(kDepthError));
        // The pointer stays valid: a container only grows while it is the innermost one.
        m_stack.push_back(place(std::move(node)));
        return true;
    }

    bool close() {
        // The parser reports an end only after its matching start succeeded, so the stack is not
        // empty here.
        m_stack.pop_back();
        return true;
    }

    JsonNode m_root;
    std::vector<JsonNode*> m_stack;  // borrowed: nodes inside m_root, outer to inner
    std::string m_pending_key;
    std::string m_error;
};

}  // namespace

base::Result<JsonNode> parse_json_tree(std::string_view text) {
    TreeBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        return base::fail(base::ErrorKind::Corrupt, ex.what());
    }
    if (!ok) {
        // A false result with no recorded message gets a generic one.
        std::string message = builder.error().empty() ? "invalid JSON" : builder.error();
        return base::fail(base::ErrorKind::Corrupt, std::move(message));
    }
    return builder.take_root();
}

}  // namespace pdf_viewer::document
