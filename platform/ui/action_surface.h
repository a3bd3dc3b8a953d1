#pragma once
// What a root widget publishes to other programs: its resources, and the
// running of the operations their actions encode. The host exports it (on
// the session bus in a window); invoke() is the whole path of one call.
// Thread: UI thread only.

#include <expected>
#include <optional>
#include <string_view>

#include "platform/actions/invocation.h"
#include "platform/actions/resource.h"

namespace kesa_ui {

class State;

class ActionSurface {
public:
    virtual ~ActionSurface() = default;

    // The root resource with its whole tree.
    virtual kesa_actions::Resource list_resources() const = 0;
    // The resource at `address`, or none.
    virtual std::optional<kesa_actions::Resource> resolve(std::string_view address) const = 0;
    // Runs an operation an invocation encoded; a change to the review goes
    // to the shared document of `state`. Pending: ask poll() later.
    virtual kesa_actions::InvokeOutcome perform(const kesa_actions::InvocationId& id,
                                                const kesa_actions::Operation& operation, State& state) = 0;
    // With `cancel`, cancels the pending invocation `id`; otherwise its
    // finished outcome, once; none while it runs.
    virtual std::optional<kesa_actions::InvokeOutcome> poll(const kesa_actions::InvocationId& id, bool cancel) = 0;
};

// Resolves `address`, checks and encodes the action, and performs it. A
// refusal (no such resource or action, unavailable, unconfirmed, missing or
// bad arguments) runs nothing.
std::expected<kesa_actions::InvokeOutcome, kesa_actions::InvokeError> invoke(
    ActionSurface& surface, std::string_view address, const kesa_actions::Invocation& invocation,
    const kesa_actions::InvocationId& id, State& state);

}  // namespace kesa_ui
