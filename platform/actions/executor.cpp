/*
 * Looks up the receiver for an operation's type, runs it on the document, and commits only when it
 * succeeds.
 */
#include "platform/actions/executor.h"

namespace kesa_actions::executor {

base::Status dispatch_by(const ActionRegistry& registry, crdt::Document& doc, const Operation& operation) {
    // Passes an empty context, so the receiver sees no app, actor, heads or gesture.
    return dispatch_by_with_context(registry, doc, operation, ActionContext{});
}

base::Status dispatch_by_with_context(const ActionRegistry& registry, crdt::Document& doc,
                                      const Operation& operation, const ActionContext& context) {
    const Receiver* receiver = registry.find_receiver(operation.type);
    if (!receiver)
        return base::fail(base::ErrorKind::NotFound, "no receiver for operation type {}", operation.type);
    TRY_STATUS((*receiver)(doc, operation.payload, context));
    // Commit runs only after the receiver succeeds. A failed receiver must not have written
    // anything, so a failed dispatch adds no change.
    doc.commit();
    return {};
}

}  // namespace kesa_actions::executor
