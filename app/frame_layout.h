#pragma once
// One frame laid out as a value: everything the paint step places, measured
// and settled before anything is drawn. PdfApp::layout builds it from the
// state; painting reads it with the state and changes neither.
// Thread: UI thread only. Borrows from the application's state and caches
// (pictures, block layouts, projections) for one frame; rebuilt every frame.

#include <memory>
#include <optional>
#include <string>

#include "document/projections.h"
#include "ui/canvas.h"
#include "ui/color_popup.h"
#include "ui/empty_state.h"
#include "ui/page_bubble.h"
#include "ui/password_field.h"
#include "ui/rail.h"
#include "ui/search_bar.h"
#include "ui/sidebar_layout.h"
#include "ui/toolbar.h"

namespace pdf_viewer::app {

struct FrameLayout {
    // The empty state, while no document is shown.
    std::optional<ui::EmptyStateLayout> empty;
    // The pages in view with their marks and overlays.
    ui::CanvasFrame canvas;
    // A note being dragged, drawn at its new anchor; the canvas borrows it.
    std::shared_ptr<const document::Annotation> dragged_note;
    // The screen box of a finished text selection, which the selection toolbar floats over.
    std::optional<kesa_ui::Rect> selection_box;
    ui::RailView rail;
    std::optional<ui::SidebarLayout> sidebar;
    std::optional<ui::SearchBarLayout> search_bar;
    std::optional<ui::PasswordPromptLayout> password_prompt;
    ui::ToolbarView toolbar;
    // The five colours under the toolbar's colour button, while open.
    std::optional<ui::ColorPopupLayout> color_popup;
    ui::PageBubbleGeometry bubble;
    std::string bubble_label;
};

}  // namespace pdf_viewer::app
