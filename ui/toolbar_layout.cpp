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
constexpr double kToolPitch = 42;
constexpr double kToolsHalfSpan = 101;     // half of four pitches plus a button
constexpr double kToolAreaPad = 8;
constexpr double kSwatchSize = 16;
constexpr double kSwatchPitch = 24;
constexpr double kSwatchGap = 12;          // after the last tool, and before the tool area's end
constexpr double kFirstRowCentre = 28;
// After the centred tools: the gap, the colour button and the gap to the area's end.
constexpr double kColorButtonRoom = kSwatchGap + kSwatchSize + kSwatchGap;

// A button `width` wide ending at `right`, centred on the row line.
Rect ending_at(double right, double width, double centre) {
    return {right - width, centre - kButtonHeight / 2, right, centre + kButtonHeight / 2};
}
Rect starting_at(double left, double width, double centre) {
    return {left, centre - kButtonHeight / 2, left + width, centre + kButtonHeight / 2};
}

// The tools centred in [area_left, area_right] on the row line `centre`,
// then the colour swatches after them when the tool takes one: all five
// when they fit, else one button for them when that fits.
void place_tools(ToolbarLayout& out, const ToolbarInput& in, double area_left, double area_right, double centre) {
    const double first = std::max((area_left + area_right) / 2 - kToolsHalfSpan, area_left + kToolAreaPad);
    for (std::size_t i = 0; i < kToolCount; ++i)
        out.tools[i] = starting_at(first + double(i) * kToolPitch, kIconButtonWidth, centre);
    out.swatches.reset();
    out.color_button.reset();
    if (!tool_uses_color(in.tool)) return;
    const double swatch_left = out.tools.back().x1 + kSwatchGap;
    const double swatch_right = swatch_left + double(kColorCount - 1) * kSwatchPitch + kSwatchSize;
    if (swatch_right <= area_right - kSwatchGap) {
        std::array<Rect, kColorCount> swatches{};
        for (std::size_t i = 0; i < kColorCount; ++i) {
            const double left = swatch_left + double(i) * kSwatchPitch;
            swatches[i] = {left, centre - kSwatchSize / 2, left + kSwatchSize, centre + kSwatchSize / 2};
        }
        out.swatches = swatches;
    } else if (swatch_left + kSwatchSize <= area_right - kSwatchGap) {
        const double pad = (kSwatchPitch - kSwatchSize) / 2;
        out.color_button = Rect{swatch_left - pad, centre - kSwatchPitch / 2, swatch_left + kSwatchSize + pad,
                                centre + kSwatchPitch / 2};
    }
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

    // The tools sit between save and zoom out when they fit there with room
    // for at least the colour button (whatever the tool, so that choosing a
    // tool never moves the document), else on a second row of their own.
    if (out.zoom_out.x0 - out.save.x1 >= 2 * (kToolsHalfSpan + kColorButtonRoom)) {
        place_tools(out, in, out.save.x1, out.zoom_out.x0, row1);
    } else {
        out.rows = 2;
        place_tools(out, in, in.x0 + in.inset, in.x1 - in.inset, row1 + kToolbarRowHeight);
    }
    out.band = {in.x0, in.y0, in.x1, in.y0 + out.rows * kToolbarRowHeight};
    return out;
}

}  // namespace pdf_viewer::ui
