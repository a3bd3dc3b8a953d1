// Feeds arbitrary text as the arguments of a bus invocation. Nothing may
// crash or overflow the stack, whatever the nesting; arguments that are
// accepted are an object without "confirm" that writes out and reads back
// the same, and a refusal says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/actions/action_json_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto invocation = kesa_actions::invocation_from_json("open", text);
    if (!invocation) {
        if (invocation.error().code != kesa_actions::kInvalidArguments || invocation.error().message.empty())
            std::abort();
        return 0;
    }
    const nlohmann::json& args = invocation->args.json();
    if (!args.is_object() || args.contains("confirm") || invocation->action != "open") std::abort();
    const auto again = kesa_actions::invocation_from_json("open", args.dump());
    if (!again || again->args.json() != args || again->confirmed) std::abort();
    return 0;
}
