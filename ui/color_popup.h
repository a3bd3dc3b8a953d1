#pragma once
// The five marker colours in a small card under the toolbar's colour button,
// for a toolbar too narrow to show them in a row.
// Thread: UI thread only.

#include <array>
#include <cstddef>
#include <optional>

#include "platform/ui/forward.h"
#include "platform/ui/geometry.h"
#include "ui/tool.h"

namespace pdf_viewer::ui {

struct ColorPopupLayout {
    kesa_ui::Rect box;
    std::array<kesa_ui::Rect, kColorCount> swatches{};
};

// The card below `button`, kept inside `window`.
ColorPopupLayout lay_out_color_popup(const kesa_ui::Rect& button, const kesa_ui::Rect& window);

void draw_color_popup(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const ColorPopupLayout& layout,
                      std::size_t current, std::optional<kesa_ui::Point> pointer);

}  // namespace pdf_viewer::ui
