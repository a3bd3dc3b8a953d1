#pragma once
// The application's receiver for typed review actions: decodes the payload
// and applies it to the shared document. Registered once at start-up.
// Thread: the UI thread.

#include <string_view>

#include "platform/actions/action_registry.h"
#include "platform/base/result.h"

namespace pdf_viewer::actions {

// Operation type of typed review actions.
inline constexpr std::string_view kTypedActionType = "pdf_viewer.action";

// Fails only when the registry already has a receiver for the type.
base::Status register_typed_action_receiver(kesa_actions::ActionRegistry& registry);

}  // namespace pdf_viewer::actions
