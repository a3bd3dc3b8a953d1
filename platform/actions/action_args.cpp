/*
 * Wraps a JSON object of named arguments: from_json admits only an object or null, set adds or
 * replaces a member, and text and has look members up by name.
 */
#include "platform/actions/action_args.h"

namespace kesa_actions {

base::Result<ActionArgs> ActionArgs::from_json(const nlohmann::json& value) {
    ActionArgs args;
    // Null yields the default empty object, so a caller may pass no arguments at all.
    if (value.is_null()) return args;
    if (!value.is_object()) return base::fail(base::ErrorKind::Corrupt, "the arguments must be a JSON object");
    args.m_members = value;
    return args;
}

ActionArgs& ActionArgs::set(std::string name, nlohmann::json value) {
    m_members[std::move(name)] = std::move(value);
    return *this;
}

std::optional<std::string> ActionArgs::text(std::string_view name) const {
    const auto it = m_members.find(name);
    if (it == m_members.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool ActionArgs::has(std::string_view name) const { return m_members.contains(name); }

}  // namespace kesa_actions
