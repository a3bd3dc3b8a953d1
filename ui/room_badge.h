#pragma once
// A lasting badge at the top of the document area, for a state the user must
// keep in mind (the review room is offline), unlike the status toast, which
// fades by itself.
// Thread: UI thread only.

#include <string_view>

#include "platform/ui/geometry.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

// The badge shown while the review room's server cannot be reached.
inline constexpr std::string_view kRoomOfflineText = "Review room offline — changes are kept on this computer";

// Draws `text` in a warning pill centred 12 pixels below the top of `area`.
void draw_room_badge(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                     const kesa_ui::Rect& area, std::string_view label, double text_size);

}  // namespace pdf_viewer::ui
