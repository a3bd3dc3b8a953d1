/*
 * Registers the receiver that decodes a typed review action from its JSON payload and applies it
 * to the shared document.
 */
#include "actions/typed_action_receiver.h"

#include "document/action_codec.h"
#include "document/apply_action.h"

namespace pdf_viewer::actions {

// The action context is ignored. The payload is serialised back to text because decode_action
// reads a string, and a decode error is returned through TRY before anything is applied.
base::Status register_typed_action_receiver(kesa_actions::ActionRegistry& registry) {
    return registry.register_receiver(
        std::string(kTypedActionType),
        [](crdt::Document& doc, const nlohmann::ordered_json& payload,
           const kesa_actions::ActionContext&) -> base::Status {
            // A payload that does not decode changes nothing.
            auto action = TRY(document::decode_action(std::string_view(payload.dump())));
            // The receiver returns success whenever decoding succeeded.
            document::apply_action(doc, action);
            return {};
        });
}

}  // namespace pdf_viewer::actions
