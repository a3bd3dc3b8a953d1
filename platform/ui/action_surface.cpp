/*
 * Runs one external call against a surface. It resolves the address, lets prepare_invocation check
 * the action and encode it as an operation, and then hands that operation to perform with the
 * caller's id and state.
 */
#include "platform/ui/action_surface.h"

#include <fmt/format.h>

namespace kesa_ui {

std::expected<kesa_actions::InvokeOutcome, kesa_actions::InvokeError> invoke(
    ActionSurface& surface, std::string_view address, const kesa_actions::Invocation& invocation,
    const kesa_actions::InvocationId& id, State& state) {
    const std::optional<kesa_actions::Resource> resource = surface.resolve(address);
    if (!resource)
        return std::unexpected(kesa_actions::InvokeError{std::string(kesa_actions::kNoSuchResource),
                                                         fmt::format("nothing is published at “{}”", address)});
    auto operation = kesa_actions::prepare_invocation(*resource, invocation);
    // Errors from preparation pass through unchanged, and perform is not reached.
    if (!operation) return std::unexpected(std::move(operation.error()));
    return surface.perform(id, *operation, state);
}

}  // namespace kesa_ui
