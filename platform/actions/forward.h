#pragma once
// Forward declarations of the action framework's types.

namespace kesa_actions {

struct ActionContext;
struct ActionParameter;
struct Invocation;
struct InvocationId;
struct InvokeError;
struct Operation;
struct Resource;
struct TypedActionReport;
class ActionArgs;
class ActionRegistry;
class ActionHost;
class ActionSpec;
class ReportHistory;

}  // namespace kesa_actions
