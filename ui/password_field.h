#pragma once
// The password a protected PDF asks for: a masked field with "Wrong password"
// under it after a refusal, drawn on the error screen, or in a small prompt
// over the document when another one is shown.
// Thread: UI thread only. The field is the file flows' own; the view borrows it for a frame.

#include <string>
#include <string_view>

#include "platform/ui/forward.h"
#include "platform/ui/geometry.h"

namespace pdf_viewer::ui {

inline constexpr std::string_view kWrongPassword = "Wrong password";
inline constexpr std::string_view kPasswordPlaceholder = "Password";
inline constexpr std::string_view kPasswordPromptTitle = "Password required";
inline constexpr std::string_view kPasswordPromptHint = "Enter opens it; Esc cancels.";

struct PasswordFieldView {
    const kesa_ui::TextInput* field = nullptr;  // placed by place_password_field before drawing
    bool wrong = false;                   // the last password was refused
    std::string file_name;                // the protected file, for the prompt
    double body_size = 14;
};

// The height of the field with the line under it.
double password_field_height(const PasswordFieldView& view);

// The field's box centred on `centre_x` from `top`.
kesa_ui::Rect password_field_box(double centre_x, double top);
// Places the text field inside its box, measured for the frame's drawing.
void place_password_field(kesa_ui::TextInput& field, kesa_ui::TextRenderer& text, const kesa_ui::Rect& box,
                          double body_size);

// Draws the field in `box` (from password_field_box).
void draw_password_field(kesa_ui::DrawContext& ctx, const kesa_ui::Rect& box, const PasswordFieldView& view);

// Where the prompt over a shown document puts its card and its field.
struct PasswordPromptLayout {
    kesa_ui::Rect area;  // the dimmed document
    kesa_ui::Rect card;
    kesa_ui::Rect field;
};

PasswordPromptLayout lay_out_password_prompt(kesa_ui::TextRenderer& text, const kesa_ui::Rect& area,
                                             const PasswordFieldView& view, double title_size);
// Draws the prompt's card over a dimmed document.
void draw_password_prompt(kesa_ui::DrawContext& ctx, const PasswordPromptLayout& layout,
                          const PasswordFieldView& view, double title_size);

}  // namespace pdf_viewer::ui
