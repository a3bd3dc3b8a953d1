#pragma once
// The one path by which the application changes the shared review: every UI
// path that edits the review builds a typed action and dispatches it here.
// When the call returns the document holds the change as its own committed
// change, and the host has reported it. Thread: the UI thread.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "actions/app_identity.h"
#include "document/review_action.h"
#include "platform/actions/action_context.h"
#include "platform/actions/action_host.h"
#include "platform/base/result.h"

namespace pdf_viewer::actions {

inline constexpr std::string_view kFallbackLabel = "Update";
inline constexpr std::string_view kOperationLogger = "pdf_viewer.operation";

// The label of an encoded action: its variant name in words ("Add
// annotation"); "Update" for a value of any other shape.
std::string typed_action_label(const nlohmann::ordered_json& encoded);

// Application id, name and label; the host fills in actor and heads.
kesa_actions::ActionContext typed_action_context(const nlohmann::ordered_json& encoded);

// Encodes, dispatches through the host and reports. A failure is logged as
// "action dispatch failed" on the "pdf_viewer.operation" logger, leaves the
// document unchanged and is also returned for callers that want it.
base::Status dispatch_typed_action(kesa_actions::ActionHost& host, crdt::Document& doc,
                                   const document::PdfViewerAction& action);

}  // namespace pdf_viewer::actions
