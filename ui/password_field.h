#pragma once
// The password a protected PDF asks for: a masked field with "Wrong password"
// under it after a refusal, drawn on the error screen, or in a small prompt
// over the document when another one is shown.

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
    kesa_ui::TextInput* field = nullptr;  // drawn (its layout is placed here)
    bool wrong = false;                   // the last password was refused
    std::string file_name;                // the protected file, for the prompt
    double body_size = 14;
};

// The height of the field with the line under it.
double password_field_height(const PasswordFieldView& view);

// Draws the field centred on `centre_x` from `top`; returns its box.
kesa_ui::Rect draw_password_field(kesa_ui::DrawContext& ctx, double centre_x, double top,
                                  const PasswordFieldView& view);

// Draws the prompt's card centred in `area` over a dimmed document; returns
// the card's rectangle.
kesa_ui::Rect draw_password_prompt(kesa_ui::DrawContext& ctx, const kesa_ui::Rect& area,
                                   const PasswordFieldView& view, double title_size);

}  // namespace pdf_viewer::ui
