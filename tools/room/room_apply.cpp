/*
 * Decodes every action text before touching the room, then switches the room's records to the
 * file's review record. Each action is dispatched through an action host built on a registry that
 * has the typed receiver registered. Last, the record is pushed and the autosave flushed.
 */
#include "tools/room/room_apply.h"

#include <fmt/format.h>

#include "actions/dispatch.h"
#include "actions/review_record.h"
#include "actions/typed_action_receiver.h"
#include "document/action_codec.h"
#include "platform/actions/action_host.h"
#include "platform/store/open_room.h"

namespace pdf_viewer::tools {

base::Status apply_actions(persist::OpenedRoom& room, const std::filesystem::path& pdf,
                           const std::vector<std::string>& action_texts) {
    std::vector<document::PdfViewerAction> actions;
    // A text that fails to decode returns here, before switch_to, so the room is not touched.
    for (const auto& text : action_texts) actions.push_back(TRY(document::decode_action(text)));

    TRY(room.records->switch_to(actions::review_record_descriptor(pdf)));

    kesa_actions::ActionRegistry registry;
    TRY(actions::register_typed_action_receiver(registry));
    kesa_actions::ActionHost host(registry);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto applied = actions::dispatch_typed_action(host, room.records->document(), actions[i]);
        // On a failed dispatch the error is prefixed with the action's 1-based position, e.g.
        // "action 2", and the push and flush below are not reached.
        if (!applied) return std::unexpected(base::prefixed(applied.error(), fmt::format("action {}", i + 1)));
    }
    // The record's changes are pushed first; the status returned is the autosave flush's.
    room.records->push();
    return room.autosave->flush();
}

}  // namespace pdf_viewer::tools
