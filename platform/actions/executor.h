#pragma once
// Runs an operation through the receiver registered for its type. On success
// the document's pending ops are committed, so every dispatch is its own
// change in the document's history. Thread: the UI thread.

#include "platform/actions/action_context.h"
#include "platform/actions/action_registry.h"
#include "platform/actions/operation.h"
#include "platform/base/result.h"

namespace kesa_actions::executor {

// Errors: NotFound when no receiver handles the type; the receiver's error.
base::Status dispatch_by(const ActionRegistry& registry, crdt::Document& doc, const Operation& operation);
base::Status dispatch_by_with_context(const ActionRegistry& registry, crdt::Document& doc,
                                      const Operation& operation, const ActionContext& context);

}  // namespace kesa_actions::executor
