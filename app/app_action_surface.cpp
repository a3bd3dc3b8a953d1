/*
 * Adapts the application to the platform's action surface. Resource requests take a fresh snapshot
 * on every call, so each answer reflects the application at that moment. perform sends typed
 * review actions through decoding and the application's dispatch, and they finish at once. Every
 * other operation type goes to the file-operation path, whose outcome may be pending; poll later
 * fetches it under the same invocation id. from_file_outcome turns each file outcome into the
 * platform outcome of the same name.
 */
#include "app/app_action_surface.h"

#include "actions/encoded_operations.h"
#include "actions/resource_tree.h"
#include "actions/typed_action_receiver.h"
#include "app/pdf_app.h"
#include "document/action_codec.h"
#include "platform/base/overloaded.h"

namespace pdf_viewer::app {
namespace {

namespace outcome = kesa_actions::outcome;

// Failed keeps both its code and its message, while Cancelled carries only a message.
kesa_actions::InvokeOutcome from_file_outcome(const FileOutcome& file) {
    return std::visit(base::Overloaded{
                          [](const file_outcome::Pending&) -> kesa_actions::InvokeOutcome { return outcome::Pending{}; },
                          [](const file_outcome::Completed&) -> kesa_actions::InvokeOutcome {
                              return outcome::Completed{};
                          },
                          [](const file_outcome::Failed& f) -> kesa_actions::InvokeOutcome {
                              return outcome::Failed{f.code, f.message};
                          },
                          [](const file_outcome::Cancelled& c) -> kesa_actions::InvokeOutcome {
                              return outcome::Cancelled{c.message};
                          },
                          [](const file_outcome::NotHandled&) -> kesa_actions::InvokeOutcome {
                              return outcome::NotHandled{};
                          },
                      },
                      file);
}

}  // namespace

kesa_actions::Resource AppActionSurface::list_resources() const {
    return actions::list_resources(view_snapshot(*m_app));
}

std::optional<kesa_actions::Resource> AppActionSurface::resolve(std::string_view address) const {
    return actions::resolve_resource(view_snapshot(*m_app), address);
}

kesa_actions::InvokeOutcome AppActionSurface::perform(const kesa_actions::InvocationId& id,
                                                      const kesa_actions::Operation& operation,
                                                      kesa_ui::State& state) {
    if (operation.type == actions::kTypedActionType) {
        // The ordered payload is copied into a plain json value because decode_action_value takes
        // one.
        auto action = document::decode_action_value(nlohmann::json(operation.payload));
        // A payload that does not decode is reported with the code "invalid_action" and never
        // reaches dispatch.
        if (!action) return outcome::Failed{"invalid_action", action.error().message};
        // A refusal from dispatch becomes "dispatch_failed" with the application's message.
        if (auto status = m_app->try_dispatch(*action, state); !status)
            return outcome::Failed{"dispatch_failed", status.error().message};
        return outcome::Completed{};
    }
    // Every other type, including ones the application does not know, goes to the file path as
    // serialised text. That path's NotHandled answer is passed through unchanged.
    return from_file_outcome(m_app->perform_file_operation(id, operation.type, operation.payload.dump()));
}

// There is no outcome when the application has nothing for `id`. `cancel` is passed through for
// the application to act on.
std::optional<kesa_actions::InvokeOutcome> AppActionSurface::poll(const kesa_actions::InvocationId& id, bool cancel) {
    auto file = m_app->poll_file_operation(id, cancel);
    if (!file) return std::nullopt;
    return from_file_outcome(*file);
}

}  // namespace pdf_viewer::app
