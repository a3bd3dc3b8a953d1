#pragma once
// What the sidebar's tab painters share for one frame: the drawing target,
// the state, content and layout, and the target list they add to.
// Thread: UI thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/forward.h"
#include "platform/ui/geometry.h"
#include "ui/sidebar.h"
#include "ui/sidebar_layout.h"

namespace pdf_viewer::ui {

struct SidebarPaint {
    kesa_ui::Scene& scene;
    kesa_ui::TextRenderer& text;
    const kesa_ui::Theme& theme;
    const SidebarState& state;
    const SidebarContent& content;
    const SidebarLayout& layout;
    const kesa_ui::TextInput* editor_field;
    std::vector<SidebarTarget>& targets;

    // A content rectangle on screen.
    kesa_ui::Rect screen(const kesa_ui::Rect& content_rect) const;
    kesa_ui::Point screen(kesa_ui::Point content_point) const;
    // Whether the pointer is over a content rectangle within the visible area.
    bool hovered(const kesa_ui::Rect& content_rect) const;
    // Adds a target for a content rectangle, clipped to the visible area.
    void target(SidebarTargetKind kind, const kesa_ui::Rect& content_rect, std::uint64_t number = 0,
                std::string id = {}, std::size_t row = 0);
    // The open editor: its frame at `frame` (content space) with a focus ring, and its field.
    void draw_editor(const kesa_ui::Rect& frame, double radius);
};

// A small "×" centred in `rect`.
void draw_cross(kesa_ui::Scene& scene, const kesa_ui::Rect& rect, kesa_ui::Color color);

void draw_comments_tab(SidebarPaint& paint);
void draw_signatures_tab(SidebarPaint& paint);

}  // namespace pdf_viewer::ui
