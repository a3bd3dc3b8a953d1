#pragma once
// Forward declarations of the action framework's types.

namespace kesa_actions {

struct ActionContext;
struct Operation;
struct TypedActionReport;
class ActionRegistry;
class ActionHost;
class ReportHistory;

}  // namespace kesa_actions
