#include "ui/toolbar_layout.h"

#include <algorithm>

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

constexpr double kButtonHeight = 34;
constexpr double kIconButtonWidth = 34;
constexpr double kZoomStepWidth = 28;
constexpr double kZoomLabelWidth = 46;
constexpr double kWideFitWidth = 40;
constexpr double kWideWindow = 640;        // below this: narrow fit button, no zoom label
constexpr double kZoomLabelMaxScale = 1.25;
constexpr double kMinToolSpace = 218;      // less than this between save and zoom out: two rows
constexpr double kToolPitch = 42;
constexpr double kToolsHalfSpan = 101;     // half of four pitches plus a button
constexpr double kToolAreaPad = 8;
constexpr double kSwatchSize = 16;
constexpr double kSwatchPitch = 24;
constexpr double kSwatchGap = 12;          // after the last tool, and before the tool area's end
constexpr double kFirstRowCentre = 28;

// A button `width` wide ending at `right`, centred on the row line.
Rect ending_at(double right, double width, double centre) {
    return {right - width, centre - kButtonHeight / 2, right, centre + kButtonHeight / 2};
}
Rect starting_at(double left, double width, double centre) {
    return {left, centre - kButtonHeight / 2, left + width, centre + kButtonHeight / 2};
}

}  // namespace

ToolbarLayout layout_toolbar(const ToolbarInput& in) {
    ToolbarLayout out;
    const double row1 = in.y0 + kFirstRowCentre;
    const double window_width = in.x1 - in.x0;
    const bool wide = window_width >= kWideWindow;

    // Right side, leftwards from the inset.
    double right = in.x1 - in.inset;
    out.sidebar = ending_at(right, kIconButtonWidth, row1);
    right = out.sidebar.x0 - 8;
    out.find = ending_at(right, kIconButtonWidth, row1);
    right = out.find.x0 - 12;
    out.fit = ending_at(right, wide ? kWideFitWidth : kIconButtonWidth, row1);
    right = out.fit.x0 - 12;
    out.zoom_in = ending_at(right, kZoomStepWidth, row1);
    right = out.zoom_in.x0;
    if (wide && in.ui_scale <= kZoomLabelMaxScale) {
        out.zoom_label = ending_at(right - 8, kZoomLabelWidth, row1);
        right = out.zoom_label->x0;
    }
    out.zoom_out = ending_at(right - 8, kZoomStepWidth, row1);

    // Left side, rightwards from the inset.
    out.thumbnails = starting_at(in.x0 + in.inset, kIconButtonWidth, row1);
    out.open = starting_at(out.thumbnails.x1 + 12, kIconButtonWidth, row1);
    out.save = starting_at(out.open.x1 + 8, kIconButtonWidth, row1);

    double area_left = out.save.x1;
    double area_right = out.zoom_out.x0;
    double tools_centre = row1;
    if (area_right - area_left < kMinToolSpace) {
        out.rows = 2;
        area_left = in.x0 + in.inset;
        area_right = in.x1 - in.inset;
        tools_centre = row1 + kToolbarRowHeight;
    }
    const double first = std::max((area_left + area_right) / 2 - kToolsHalfSpan, area_left + kToolAreaPad);
    for (std::size_t i = 0; i < kToolCount; ++i)
        out.tools[i] = starting_at(first + double(i) * kToolPitch, kIconButtonWidth, tools_centre);

    if (tool_uses_color(in.tool)) {
        const double swatch_left = out.tools.back().x1 + kSwatchGap;
        const double swatch_right = swatch_left + double(kColorCount - 1) * kSwatchPitch + kSwatchSize;
        if (swatch_right <= area_right - kSwatchGap) {
            std::array<Rect, kColorCount> swatches{};
            for (std::size_t i = 0; i < kColorCount; ++i) {
                const double left = swatch_left + double(i) * kSwatchPitch;
                swatches[i] = {left, tools_centre - kSwatchSize / 2, left + kSwatchSize,
                               tools_centre + kSwatchSize / 2};
            }
            out.swatches = swatches;
        }
    }
    out.band = {in.x0, in.y0, in.x1, in.y0 + out.rows * kToolbarRowHeight};
    return out;
}

}  // namespace pdf_viewer::ui
