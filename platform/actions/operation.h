#pragma once
// An encoded operation: its type names the receiver, the payload is the
// application's own JSON (kept in its written member order).

#include <string>

#include <nlohmann/json.hpp>

namespace kesa_actions {

struct Operation {
    std::string type;  // dotted, e.g. "app.action"
    nlohmann::ordered_json payload;
};

}  // namespace kesa_actions
