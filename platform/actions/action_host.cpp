/*
 * Runs one typed dispatch: takes the heads before, runs the executor, and records the operation
 * with the heads before and after in the host's history.
 */
#include "platform/actions/action_host.h"

#include "platform/actions/executor.h"

namespace kesa_actions {

base::Status ActionHost::dispatch_with_context(crdt::Document& doc, std::string type,
                                               nlohmann::ordered_json payload, ActionContext context) {
    // Heads marked when a gesture began are used once and then cleared, so a later dispatch falls
    // back to the current heads.
    std::vector<crdt::ChangeHash> before = m_before ? std::move(*m_before) : doc.get_heads();
    m_before.reset();
    context.heads_before = before;
    context.actor = doc.actor_id();
    context.gesture = m_gesture;

    Operation operation{std::move(type), std::move(payload)};
    // Without a base context the receiver gets an empty context, not the caller's. The caller's
    // context still goes into the report.
    if (m_base_context) {
        context = m_base_context->enriched_by(context);
        TRY_STATUS(executor::dispatch_by_with_context(*m_registry, doc, operation, context));
    } else {
        TRY_STATUS(executor::dispatch_by(*m_registry, doc, operation));
    }

    report_typed_action(m_history, std::move(before), doc.get_heads(), std::move(operation.type),
                        std::move(operation.payload), std::move(context));
    return {};
}

}  // namespace kesa_actions
