#pragma once
// Themed push buttons: the face colours of a button in its states, and the
// chip that toolbars and dialogs draw buttons as.
// Thread: UI thread only (drawing).

#include <string_view>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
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

// What a button looks like this frame; the caller decides each flag from its
// own state and the pointer.
struct ButtonState {
    bool hovered = false;
    bool pressed = false;
    bool active = false;   // a toggled-on button: accent-tinted face and accent label
    bool enabled = true;   // a disabled button ignores hover and press and mutes its label
};

class Button {
public:
    // The chip's colours in `state`: an active face wins over a pressed one,
    // which wins over a hovered one; a disabled chip keeps the plain face.
    static button::FaceColors chip_colors(const Theme& theme, ButtonState state);

    // A chip with `label` centred in it, at `text_size` (the theme's body size when 0).
    static void paint(Scene& scene, TextRenderer& text, const Theme& theme, const Rect& rect,
                      std::string_view label, ButtonState state, double text_size = 0);
    // The chip alone, for icon buttons whose caller draws a glyph on top in
    // chip_colors(theme, state).label.
    static void paint_chip(Scene& scene, const Theme& theme, const Rect& rect, ButtonState state);
};

}  // namespace kesa_ui
