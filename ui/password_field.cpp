/*
 * Sizes, places and draws the password field and the prompt card around it. password_field_box
 * gives the field's box, place_password_field lays the toolkit text input inside it, and
 * draw_password_field paints the frame, the input and any refusal note. The prompt's layout and
 * its drawing each call prompt_texts, so the card height and the drawn lines come from the same
 * measurements. Place the field before drawing it, since drawing only uses the layout the input
 * already holds.
 */
#include "ui/password_field.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_input.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/widget.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;
using kesa_ui::Size;
using kesa_ui::TextStyle;
using kesa_ui::Weight;

constexpr double kFieldWidth = 280;
constexpr double kFieldHeight = 36;
constexpr double kFieldPadX = 12;
constexpr double kFieldRadius = 8;
constexpr double kNoteGap = 6;
constexpr double kNoteLine = 1.4;  // the note's line height, in text sizes
constexpr double kCardWidth = 360;
constexpr double kCardPad = 24;
constexpr double kCardGap = 10;
constexpr double kCardRadius = 12;

}  // namespace

double password_field_height(const PasswordFieldView& view) {
    // Reserves the note line even when there is no refusal, so nothing shifts when "Wrong
    // password" appears: body 14 gives ceil(19.6) = 20, so 36 + 6 + 20 = 62.
    return kFieldHeight + kNoteGap + std::ceil(view.body_size * kNoteLine);
}

Rect password_field_box(double centre_x, double top) {
    // The origin is rounded and the size is whole, so every edge of the box falls on whole pixels.
    return Rect::from_origin_size({std::round(centre_x - kFieldWidth / 2), std::round(top)}, {kFieldWidth, kFieldHeight});
}

void place_password_field(kesa_ui::TextInput& field, kesa_ui::TextRenderer& text, const Rect& box, double body_size) {
    // The input gets the box less 12 on each side, at full height, then is measured for this
    // frame.
    field.apply_layout_external(Rect{box.x0 + kFieldPadX, box.y0, box.x1 - kFieldPadX, box.y1}, body_size);
    field.measure(text);
}

void draw_password_field(kesa_ui::DrawContext& ctx, const Rect& box, const PasswordFieldView& view) {
    const auto& c = ctx.theme.colors;
    const bool focused = view.field && view.field->focused();
    ctx.scene.fill_rounded_rect(box, kFieldRadius, c.surface);
    // A 0.5 inset puts the stroke on pixel centres; a refusal's error colour wins over focus, and
    // focus doubles the width.
    ctx.scene.stroke_rounded_rect(box.inset(0.5), kFieldRadius,
                                  view.wrong ? c.error : (focused ? c.focus_ring : c.border), focused ? 2.0 : 1.0);
    if (view.field) view.field->draw(ctx.scene, ctx.text, ctx.theme);
    if (view.wrong) {
        // The note is 0.9 of the body size, centred 6 below the box, inside the line
        // password_field_height reserves.
        const TextStyle note(view.body_size * 0.9);
        const Size size = ctx.text.measure_styled(kWrongPassword, note);
        ctx.text.draw_text_styled(ctx.scene, kWrongPassword, {box.centre().x - size.width / 2, box.y1 + kNoteGap},
                                  c.error, note);
    }
}

namespace {

struct PromptTexts {
    std::string body;
    TextStyle title_style;
    TextStyle body_style;
    Size title, text, hint;
};

PromptTexts prompt_texts(kesa_ui::TextRenderer& text, const PasswordFieldView& view, double title_size) {
    // Body and hint wrap at 312, the card width less both pads.
    const double wrap = kCardWidth - 2 * kCardPad;
    PromptTexts t{fmt::format("“{}” is protected. Enter its password to open it.", view.file_name),
                  TextStyle(title_size, Weight::Semibold),
                  TextStyle::wrapped(view.body_size, wrap, kesa_ui::TextAlign::Centre),
                  {}, {}, {}};
    t.title = text.measure_styled(kPasswordPromptTitle, t.title_style);
    t.text = text.measure_styled(t.body, t.body_style);
    t.hint = text.measure_styled(kPasswordPromptHint, t.body_style);
    return t;
}

}  // namespace

PasswordPromptLayout lay_out_password_prompt(kesa_ui::TextRenderer& text, const Rect& area,
                                             const PasswordFieldView& view, double title_size) {
    const PromptTexts t = prompt_texts(text, view, title_size);
    // Card height stacks padding, title, gap, body, gap, field with its note line, then hint, and
    // the card is centred on the area.
    const double height = 2 * kCardPad + t.title.height + kCardGap + t.text.height + kCardGap +
                          password_field_height(view) + t.hint.height;
    const Rect card = Rect::from_origin_size(
        {std::round(area.centre().x - kCardWidth / 2), std::round(area.centre().y - height / 2)}, {kCardWidth, height});
    // The field's top follows the same sequence draw_password_prompt walks, so the field sits
    // between the body text and the hint.
    const double field_top = card.y0 + kCardPad + t.title.height + kCardGap + t.text.height + kCardGap;
    return {area, card, password_field_box(card.centre().x, field_top)};
}

void draw_password_prompt(kesa_ui::DrawContext& ctx, const PasswordPromptLayout& layout,
                          const PasswordFieldView& view, double title_size) {
    const auto& c = ctx.theme.colors;
    kesa_ui::surface::fill_scrim(ctx.scene, layout.area);
    const PromptTexts t = prompt_texts(ctx.text, view, title_size);
    const double wrap = kCardWidth - 2 * kCardPad;
    const Rect& card = layout.card;
    kesa_ui::surface::card(ctx.scene, ctx.theme, card, kCardRadius);
    const double cx = card.centre().x;
    double y = card.y0 + kCardPad;
    ctx.text.draw_text_styled(ctx.scene, kPasswordPromptTitle, {cx - t.title.width / 2, y}, c.text_primary,
                              t.title_style);
    y += t.title.height + kCardGap;
    // Drawn from cx − wrap/2 with centre alignment, so each wrapped line is centred on the card.
    ctx.text.draw_text_styled(ctx.scene, t.body, {cx - wrap / 2, y}, c.text_secondary, t.body_style);
    draw_password_field(ctx, layout.field, view);
    // The hint goes under the field's reserved note line, whether or not the note shows.
    y = layout.field.y0 + password_field_height(view);
    ctx.text.draw_text_styled(ctx.scene, kPasswordPromptHint, {cx - wrap / 2, y}, c.text_muted, t.body_style);
}

}  // namespace pdf_viewer::ui
