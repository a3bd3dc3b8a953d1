#pragma once
// `pdf-viewer-room apply FILE.pdf ACTION_JSON…`: dispatches typed review
// actions to a file's review record, exactly as the application does, and
// persists them. Thread: main only.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/store/open_room.h"

namespace pdf_viewer::tools {

// Decodes every action first, so a bad one changes nothing; then applies
// each action to `room` as its own change and waits until the room holds them
// (for a team room: this computer's copy, sent on to the server when it is
// reachable).
base::Status apply_actions(persist::OpenedRoom& room, const std::filesystem::path& pdf,
                           const std::vector<std::string>& action_texts);

}  // namespace pdf_viewer::tools
