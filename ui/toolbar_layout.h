#pragma once
// Where the toolbar's buttons sit: a pure function of the band's edges, the
// edge inset, the UI scale and the current tool. Narrow windows move the
// tools to a second row.
// Thread: any; a pure function of its input.

#include <array>
#include <optional>

#include "platform/ui/geometry.h"
#include "ui/tool.h"

namespace pdf_viewer::ui {

inline constexpr double kToolbarRowHeight = 56;

struct ToolbarLayout {
    int rows = 1;
    kesa_ui::Rect band;  // the whole toolbar
    kesa_ui::Rect thumbnails, open, save;
    std::array<kesa_ui::Rect, kToolCount> tools{};
    // Present only while the tool takes a colour and the swatches fit.
    std::optional<std::array<kesa_ui::Rect, kColorCount>> swatches;
    // While the tool takes a colour and only one swatch fits: the current
    // colour, which opens the five in a popup.
    std::optional<kesa_ui::Rect> color_button;
    kesa_ui::Rect zoom_out;
    std::optional<kesa_ui::Rect> zoom_label;  // wide windows at UI scale <= 1.25 only
    kesa_ui::Rect zoom_in, fit, find, sidebar;
};

struct ToolbarInput {
    double x0 = 0, x1 = 0, y0 = 0;  // the window's top band
    double inset = 12;              // the theme's edge inset
    double ui_scale = 1.0;
    Tool tool = Tool::Select;
};

ToolbarLayout layout_toolbar(const ToolbarInput& input);

}  // namespace pdf_viewer::ui
