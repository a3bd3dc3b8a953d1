#pragma once
// `pdf-viewer-room apply FILE.pdf ACTION_JSON…`: dispatches typed review
// actions to a file's review record, exactly as the application does, and
// persists them. Thread: main only.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace pdf_viewer::tools {

// Decodes every action first, so a bad one changes nothing; then opens the
// room at `room_path` (creating it when missing), applies each action as its
// own change and waits until the room holds them.
base::Status apply_actions(const std::filesystem::path& room_path, const std::filesystem::path& pdf,
                           const std::vector<std::string>& action_texts);

}  // namespace pdf_viewer::tools
