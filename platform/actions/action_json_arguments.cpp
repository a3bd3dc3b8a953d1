/*
 * Turns the argument text an external caller sends into an Invocation. The text is parsed with a
 * depth limit, a "confirm" member is moved into the confirmed flag, and the remaining members
 * become ActionArgs. Every failure is an InvokeError with the invalid_arguments code.
 */
#include "platform/actions/action_json_arguments.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/actions/action_bus_names.h"

namespace kesa_actions {
namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// nlohmann's own tree builder with a depth count: parsing stops at the first
// container past the limit, so hostile nesting never reaches the recursive
// copies and destructors of the tree.
class DepthBoundedParser {
  public:
    // The false turns off exceptions in the DOM builder, so a syntax error makes sax_parse return
    // false instead of throwing.
    explicit DepthBoundedParser(Json& result) : m_dom(result, false) {}

    bool too_deep() const { return m_too_deep; }

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return m_dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_dom.string(value); }
    bool binary(Json::binary_t& value) { return m_dom.binary(value); }
    bool key(Json::string_t& value) { return m_dom.key(value); }
    // enter runs before the builder, so a container past the limit is never created, and the false
    // return stops sax_parse at once.
    bool start_object(std::size_t size) { return enter() && m_dom.start_object(size); }
    bool end_object() {
        // The depth drops only for containers whose start succeeded, because parsing stops at the
        // first refusal.
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_dom.start_array(size); }
    bool end_array() {
        --m_depth;
        return m_dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return m_dom.parse_error(position, token, error);
    }

  private:
    bool enter() {
        // The top-level object is depth 1, so with a limit of 128 the 129th nested container is
        // refused.
        if (++m_depth <= kMaxArgumentDepth) return true;
        m_too_deep = true;
        return false;
    }

    DomParser m_dom;
    std::size_t m_depth = 0;
    bool m_too_deep = false;
};

InvokeError invalid(std::string message) { return {std::string(kInvalidArguments), std::move(message)}; }

}  // namespace

std::expected<Invocation, InvokeError> invocation_from_json(std::string_view action, std::string_view arguments) {
    const InvokeError not_object = invalid("the arguments must be a JSON object");
    // Empty text counts as an empty object and gives an invocation with no arguments.
    if (arguments.empty()) arguments = "{}";
    Json members;
    DepthBoundedParser parser(members);
    const bool parsed = Json::sax_parse(arguments, &parser);
    // sax_parse also returns false when the depth is exceeded. Checking the depth first makes its
    // specific message win over the generic "not an object" one.
    if (parser.too_deep())
        return std::unexpected(invalid(fmt::format("the arguments nest deeper than {} levels", kMaxArgumentDepth)));
    if (!parsed || !members.is_object()) return std::unexpected(not_object);
    Invocation invocation{std::string(action), {}, false};
    if (auto it = members.find(kConfirmMember); it != members.end()) {
        // Only a JSON boolean is accepted, so a string "true" or the number 1 is refused.
        if (!it->is_boolean()) return std::unexpected(invalid(fmt::format("\"{}\" must be true or false", kConfirmMember)));
        invocation.confirmed = it->get<bool>();
        // Erased so the action's encoder never sees confirm among its arguments.
        members.erase(it);
    }
    auto args = ActionArgs::from_json(members);
    if (!args) return std::unexpected(not_object);
    invocation.args = std::move(*args);
    return invocation;
}

}  // namespace kesa_actions
