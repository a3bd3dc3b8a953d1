#include "platform/ui/button.h"

#include "platform/ui/theme.h"

namespace kesa_ui::button {

FaceColors face_colors(const Theme& theme, bool hovered, bool pressed) {
    const Colors& c = theme.colors;
    if (pressed) return {c.surface_pressed, c.border, c.text_primary};
    if (hovered) return {c.surface_hover, c.border, c.text_primary};
    return {c.surface, c.border, c.text_primary};
}

}  // namespace kesa_ui::button
