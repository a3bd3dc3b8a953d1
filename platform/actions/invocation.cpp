/*
 * Checks an invocation against a resource in a fixed order: the action exists, is available, is
 * confirmed if destructive, and has its required arguments. Only then is the action asked to
 * encode its operation. The first check that fails decides the error.
 */
#include "platform/actions/invocation.h"

#include <fmt/format.h>

namespace kesa_actions {

std::expected<Operation, InvokeError> prepare_invocation(const Resource& resource, const Invocation& invocation) {
    const ActionSpec* action = resource.find_action(invocation.action);
    if (!action)
        return std::unexpected(InvokeError{std::string(kNoSuchAction),
                                           fmt::format("“{}” offers no action “{}”", resource.label, invocation.action)});
    if (const auto& why = action->unavailability()) return std::unexpected(InvokeError{why->code, why->reason});
    if (action->is_destructive() && !invocation.confirmed)
        return std::unexpected(InvokeError{std::string(kConfirmationRequired),
                                           fmt::format("“{}” is destructive and needs confirmation", action->label())});
    for (const ActionParameter& parameter : action->parameters()) {
        // A required parameter counts as present only when its member is text, so a number or an
        // object under that name is reported as missing.
        if (parameter.optional || invocation.args.text(parameter.name)) continue;
        return std::unexpected(InvokeError{
            std::string(kMissingArgument),
            fmt::format("“{}” needs the text argument “{}” ({})", action->label(), parameter.name, parameter.label)});
    }
    auto operation = action->encode(invocation.args);
    // Encoder errors are reported under invalid_arguments, and only their message is kept.
    if (!operation) return std::unexpected(InvokeError{std::string(kInvalidArguments), operation.error().message});
    return std::move(*operation);
}

}  // namespace kesa_actions
