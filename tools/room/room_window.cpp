/*
 * Renders a running window's resource tree as an indented outline and drives one invocation of an
 * action. The JSON arrives from the window over WindowBus. The small readers below turn a missing
 * or mistyped member into an empty string, false or null, so a malformed answer prints blanks
 * rather than throwing. run_invoke first resolves the address so that invoke_arguments can name
 * the value after the action's first parameter. It then invokes the action and turns a result
 * without ok into a Refused error.
 */
#include "tools/room/room_window.h"

#include <fmt/format.h>

namespace pdf_viewer::tools {
namespace {

using Json = nlohmann::json;

// Members read leniently: the window's answer is another program's output.
std::string text_of(const Json& object, const char* member) {
    // A non-object, an absent member and a non-string member all read as the empty string.
    if (!object.is_object()) return {};
    const auto it = object.find(member);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const Json& object, const char* member) {
    if (!object.is_object()) return false;
    const auto it = object.find(member);
    // Only a JSON true counts; a string "true" or the number 1 reads as false.
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The member, or null.
const Json& member_of(const Json& object, const char* member) {
    // A static null lets absent members be returned by reference without building a new value.
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto it = object.find(member);
    return it != object.end() ? *it : kNull;
}

const Json& array_of(const Json& object, const char* member) {
    static const Json kEmpty = Json::array();
    const Json& value = member_of(object, member);
    // Anything but an array reads as one shared empty array, so callers can loop without checking
    // the type.
    return value.is_array() ? value : kEmpty;
}

// Example:
// {"id":"a","label":"Go","parameters":[{"name":"n","label":"Name","optional":true}],"destructive":true}
// gives "a: Go [n: Name, optional] (destructive)".
std::string describe_action(const Json& action) {
    std::string line = fmt::format("{}: {}", text_of(action, "id"), text_of(action, "label"));
    for (const Json& p : array_of(action, "parameters"))
        line += fmt::format(" [{}: {}{}]", text_of(p, "name"), text_of(p, "label"),
                            flag_of(p, "optional") ? ", optional" : "");
    if (flag_of(action, "destructive")) line += " (destructive)";
    if (const std::string why = text_of(member_of(action, "unavailable"), "reason"); !why.empty())
        line += fmt::format(" — unavailable: {}", why);
    return line;
}

// Each depth adds two spaces of indent, actions sit four spaces under their resource, and children
// recurse one level deeper.
void describe(const Json& resource, std::size_t depth, std::string& out) {
    const std::string indent(depth * 2, ' ');
    out += fmt::format("{}{}  <{}>\n", indent, text_of(resource, "label"), text_of(resource, "address"));
    for (const Json& action : array_of(resource, "actions")) out += fmt::format("{}    {}\n", indent, describe_action(action));
    for (const Json& child : array_of(resource, "children")) describe(child, depth + 1, out);
}

// Borrowed from `resource`; null when it has no such action.
const Json* find_action(const Json& resource, const std::string& id) {
    for (const Json& action : array_of(resource, "actions"))
        if (text_of(action, "id") == id) return &action;
    return nullptr;
}

}  // namespace

std::string describe_resources(const Json& tree) {
    std::string out;
    // A tree that is not an object, such as null, yields an empty outline.
    if (tree.is_object()) describe(tree, 0, out);
    return out;
}

base::Result<Json> invoke_arguments(const Json& resource, const InvokeRequest& request) {
    Json arguments = Json::object();
    // The value goes under "value" when the resource has no action with that id. When the action
    // is found, the value goes under its first parameter's name, and an action with no parameters
    // refuses a value.
    if (request.value) {
        std::string name = "value";
        if (const Json* action = find_action(resource, request.action)) {
            const Json& parameters = array_of(*action, "parameters");
            if (parameters.empty())
                return base::fail(base::ErrorKind::Refused, "“{}” takes no value", text_of(*action, "label"));
            name = text_of(parameters.front(), "name");
        }
        arguments[name] = *request.value;
    }
    // confirm is sent only with --yes; without it the window can answer with the
    // confirmation_required code handled below.
    if (request.confirmed) arguments["confirm"] = true;
    return arguments;
}

base::Status print_actions(const WindowBus& window, bool json, std::FILE* out) {
    const Json tree = TRY(window.list_resources());
    if (json) fmt::print(out, "{}\n", tree.dump(2));
    else fmt::print(out, "{}", describe_resources(tree));
    return {};
}

base::Status run_invoke(const WindowBus& window, const InvokeRequest& request, bool json, std::FILE* out) {
    const Json resource = TRY(window.resolve(request.address));
    const Json arguments = TRY(invoke_arguments(resource, request));
    const Json result = TRY(window.invoke(request.address, request.action, arguments));
    if (json) fmt::print(out, "{}\n", result.dump());
    // With `json`, the raw result has already been printed whether or not it succeeded; the label
    // and outcome line is printed only for text output.
    if (flag_of(result, "ok")) {
        if (!json) {
            const Json* action = find_action(resource, request.action);
            fmt::print(out, "{}: {}\n", action ? text_of(*action, "label") : request.action,
                       text_of(result, "outcome"));
        }
        return {};
    }
    std::string message = text_of(result, "error");
    // A confirmation_required code gets a hint about --yes appended to the window's error text.
    if (text_of(result, "code") == "confirmation_required") message += "; pass --yes to run it";
    return base::fail(base::ErrorKind::Refused, "{}", message);
}

}  // namespace pdf_viewer::tools
