#pragma once
// Drawing the review sidebar from its state and this frame's layout: the
// panel ground, the tabs, and the open tab's content scrolled and clipped
// below them. Returns the hit targets in paint order, each clipped to what
// shows; the caller keeps them in the state for the next press.
// Thread: UI thread only.

#include <vector>

#include "platform/ui/forward.h"
#include "ui/sidebar.h"
#include "ui/sidebar_layout.h"

namespace pdf_viewer::ui {

// `editor_field` is the open editor's field (the state's own), placed and
// measured by settle_sidebar.
std::vector<SidebarTarget> draw_sidebar(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text,
                                        const kesa_ui::Theme& theme, const SidebarState& state,
                                        const SidebarContent& content, const SidebarLayout& layout,
                                        const kesa_ui::TextInput* editor_field);

}  // namespace pdf_viewer::ui
