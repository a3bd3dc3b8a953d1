#pragma once
// Button faces: the colours of a themed push button in its states.

#include "platform/ui/color.h"

namespace kesa_ui {

struct Theme;

namespace button {

struct FaceColors {
    Color fill;
    Color border;
    Color label;
};

// Pressed wins over hovered; a plain button sits on the surface colour.
FaceColors face_colors(const Theme& theme, bool hovered, bool pressed);

}  // namespace button
}  // namespace kesa_ui
