#pragma once
// An encoded operation: its type names the receiver, the payload is the
// application's own JSON (kept in its written member order).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"

namespace kesa_actions {

struct Operation {
    std::string type;  // dotted, e.g. "app.action"
    nlohmann::ordered_json payload;
    bool operator==(const Operation&) const = default;
};

// Passes `operation` through when it carries `type`; otherwise an error
// naming both types, so an encoder cannot hand a receiver a foreign payload.
base::Result<Operation> enforce_operation_type(Operation operation, std::string_view type);

}  // namespace kesa_actions
