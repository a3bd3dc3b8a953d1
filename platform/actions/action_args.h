#pragma once
// The arguments of one invocation: a JSON object whose members are named
// after the action's parameters ("path", "value"). Encoders read them with
// text(), which yields a member only when it holds text.
// Thread: any; a plain value.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"

namespace kesa_actions {

class ActionArgs {
public:
    ActionArgs() = default;
    // Fails unless `value` is an object (or null, read as no arguments).
    static base::Result<ActionArgs> from_json(const nlohmann::json& value);

    ActionArgs& set(std::string name, nlohmann::json value);
    // The text of member `name`; none when it is absent or not a string.
    std::optional<std::string> text(std::string_view name) const;
    bool has(std::string_view name) const;
    const nlohmann::json& json() const { return m_members; }

private:
    nlohmann::json m_members = nlohmann::json::object();
};

}  // namespace kesa_actions
