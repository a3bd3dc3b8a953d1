#pragma once
// The toolbar band: panel toggles, open and save, the annotation tools with
// their colour swatches, zoom and fit, and find; and the tooltip each
// control shows when the pointer rests on it.
// Thread: UI thread only.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/tooltip.h"
#include "ui/frame_record.h"
#include "ui/tool.h"
#include "ui/toolbar_layout.h"
#include "ui/view_state.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

struct ToolbarView {
    const ToolbarLayout* layout = nullptr;
    Tool tool = Tool::Select;
    std::size_t color = 0;
    bool rail_visible = false;
    bool sidebar_visible = false;
    bool search_open = false;
    ZoomModeKind zoom_mode = ZoomModeKind::FitPage;
    double zoom = 1.0;
    bool open_enabled = true;   // no file picker is up
    bool save_enabled = false;  // a rendered document is open
    std::optional<kesa_ui::Point> pointer;
    bool pointer_down = false;
    double text_small = 12;
    bool color_popup_open = false;  // the colour button's five swatches show
};

// Draws the band and its controls and registers each control in `hits`.
void draw_toolbar(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                  const ToolbarView& view, HitList& hits);

// The tooltip of the control under `pointer`, if any.
std::optional<kesa_ui::TooltipRegion> toolbar_tooltip(const ToolbarView& view, kesa_ui::Point pointer);

// "113%": the zoom as a whole percentage, halves away from zero.
std::string zoom_percent_label(double zoom);

}  // namespace pdf_viewer::ui
