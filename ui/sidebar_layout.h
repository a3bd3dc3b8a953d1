#pragma once
// Where everything of the review sidebar goes this frame: the tabs, the
// scrolled content area, each thread card with its rows, the outline rows,
// the signatures tab's boxes and placed rows, and the editor's box. Content
// positions are relative to the content area's top-left before scrolling;
// settle_sidebar applies the scroll and a pending reveal to the state.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/projections.h"
#include "engine/outline_entry.h"
#include "platform/ui/forward.h"
#include "platform/ui/geometry.h"
#include "ui/sidebar.h"

namespace pdf_viewer::ui {

// What the sidebar shows, borrowed for one frame.
struct SidebarContent {
    kesa_ui::Rect rect;  // the sidebar on screen
    std::span<const document::Comment> comments;
    std::span<const document::Signature> signatures;
    std::span<const engine::OutlineEntry> outline;
    std::uint32_t current_page = 1;
    const std::string* selected_annotation = nullptr;
    const std::string* selected_signature = nullptr;
    bool sign_tool = false;  // the Sign tool is chosen
    double ui_scale = 1.0;
    double text_small = 12;
    double text_body = 14;
    std::optional<kesa_ui::Point> pointer;
};

struct ReplyLayout {
    kesa_ui::Rect panel;
    double text_top = 0;
};

struct CardLayout {
    const document::Comment* comment = nullptr;
    kesa_ui::Rect rect;
    kesa_ui::Rect header;  // the avatar, author, page chip and delete control's row
    kesa_ui::Rect body;    // the body text, or the editor's box while the body is edited
    std::vector<ReplyLayout> replies;
    std::optional<kesa_ui::Rect> reply_editor;
    std::optional<kesa_ui::Rect> footer;  // the resolve chip and "+ Reply"
};

struct SignaturesLayout {
    kesa_ui::Point title;
    kesa_ui::Rect mode_switch;
    kesa_ui::Rect box;                   // the typed name's card, or the drawing pad
    kesa_ui::Rect name_box;              // typed mode
    kesa_ui::Rect preview;               // typed mode
    std::optional<kesa_ui::Rect> clear;  // drawn mode with strokes
    kesa_ui::Rect place_button;
    kesa_ui::Point placed_title;
    std::vector<kesa_ui::Rect> rows;  // one per placed signature, projection order
};

struct SidebarLayout {
    kesa_ui::Rect tabs;
    kesa_ui::Rect view;  // the content area on screen
    double s = 1;        // UI scale: header, tabs, rows and card placement
    double ts = 1;       // text scale clamped to 1..2: card insides
    double content_height = 0;
    std::vector<CardLayout> cards;            // comments tab
    std::vector<kesa_ui::Rect> outline_rows;  // contents tab
    SignaturesLayout signatures;              // signatures tab
    std::optional<kesa_ui::Rect> editor_box;  // where the editor's field goes, if it shows
    std::optional<kesa_ui::Rect> reveal_row;  // the pending reveal's card or row
};

SidebarLayout layout_sidebar(kesa_ui::TextRenderer& text, const SidebarState& state,
                             const SidebarContent& content);

// Once a frame, before drawing: honours a pending reveal (scrolling just
// enough to show its whole row), clamps the scroll to the content, places
// the editor's field and the pad on screen, and closes an editor whose
// thread is gone.
void settle_sidebar(SidebarState& state, const SidebarLayout& layout, double editor_text_size);

// A content rectangle on screen at the state's scroll.
kesa_ui::Rect on_screen(const SidebarLayout& layout, const SidebarState& state,
                        const kesa_ui::Rect& content_rect);

}  // namespace pdf_viewer::ui
