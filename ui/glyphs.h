#pragma once
// The toolbar's icons, stroked into a 16 × 16 box.
// Thread: UI thread only.

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

enum class Glyph {
    Thumbnails,
    Open,
    Save,
    Select,
    Highlight,
    Draw,
    Note,
    Sign,
    ZoomOut,
    ZoomIn,
    Find,
    Sidebar,
};

// Draws `glyph` in the 16 × 16 box centred on `centre`.
void draw_glyph(kesa_ui::Scene& scene, Glyph glyph, kesa_ui::Point centre, kesa_ui::Color color);

}  // namespace pdf_viewer::ui
