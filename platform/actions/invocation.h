#pragma once
// Invoking a published action: checking that the resource offers it, that
// it may run now and was confirmed if destructive, that the arguments its
// parameters need are there, and encoding its operation. What runs the
// operation is the application's; it answers with an outcome.
// Thread: the UI thread (encoders read the application's state).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "platform/actions/action_args.h"
#include "platform/actions/invocation_id.h"
#include "platform/actions/operation.h"
#include "platform/actions/resource.h"

namespace kesa_actions {

// Codes of refused invocations; an unavailable action refuses with its own code.
inline constexpr std::string_view kNoSuchResource = "no_such_resource";
inline constexpr std::string_view kNoSuchAction = "no_such_action";
inline constexpr std::string_view kConfirmationRequired = "confirmation_required";
inline constexpr std::string_view kMissingArgument = "missing_argument";
inline constexpr std::string_view kInvalidArguments = "invalid_arguments";

struct Invocation {
    std::string action;  // the action's identifier on the resource
    ActionArgs args;
    bool confirmed = false;  // the invoker confirmed a destructive action
};

struct InvokeError {
    std::string code;
    std::string message;
    bool operator==(const InvokeError&) const = default;
};

// The operation `invocation` runs on `resource`, or why it may not run.
std::expected<Operation, InvokeError> prepare_invocation(const Resource& resource, const Invocation& invocation);

namespace outcome {
struct Completed {
    bool operator==(const Completed&) const = default;
};
// Still running: ask again later with the same invocation identifier.
struct Pending {
    bool operator==(const Pending&) const = default;
};
struct Failed {
    std::string code;
    std::string message;
    bool operator==(const Failed&) const = default;
};
struct Cancelled {
    std::string message;
    bool operator==(const Cancelled&) const = default;
};
// No receiver takes the operation's type.
struct NotHandled {
    bool operator==(const NotHandled&) const = default;
};
}  // namespace outcome
using InvokeOutcome =
    std::variant<outcome::Completed, outcome::Pending, outcome::Failed, outcome::Cancelled, outcome::NotHandled>;

}  // namespace kesa_actions
