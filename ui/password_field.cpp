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
    return kFieldHeight + kNoteGap + std::ceil(view.body_size * kNoteLine);
}

Rect draw_password_field(kesa_ui::DrawContext& ctx, double centre_x, double top, const PasswordFieldView& view) {
    const auto& c = ctx.theme.colors;
    const Rect box = Rect::from_origin_size({std::round(centre_x - kFieldWidth / 2), std::round(top)},
                                            {kFieldWidth, kFieldHeight});
    const bool focused = view.field && view.field->focused();
    ctx.scene.fill_rounded_rect(box, kFieldRadius, c.surface);
    ctx.scene.stroke_rounded_rect(box.inset(0.5), kFieldRadius,
                                  view.wrong ? c.error : (focused ? c.focus_ring : c.border), focused ? 2.0 : 1.0);
    if (view.field) {
        view.field->apply_layout_external(Rect{box.x0 + kFieldPadX, box.y0, box.x1 - kFieldPadX, box.y1}, view.body_size);
        view.field->draw(ctx.scene, ctx.text, ctx.theme);
    }
    if (view.wrong) {
        const TextStyle note(view.body_size * 0.9);
        const Size size = ctx.text.measure_styled(kWrongPassword, note);
        ctx.text.draw_text_styled(ctx.scene, kWrongPassword, {centre_x - size.width / 2, box.y1 + kNoteGap}, c.error,
                                  note);
    }
    return box;
}

Rect draw_password_prompt(kesa_ui::DrawContext& ctx, const Rect& area, const PasswordFieldView& view,
                          double title_size) {
    const auto& c = ctx.theme.colors;
    kesa_ui::surface::fill_scrim(ctx.scene, area);
    const double wrap = kCardWidth - 2 * kCardPad;
    const TextStyle title_style(title_size, Weight::Semibold);
    const TextStyle body_style = TextStyle::wrapped(view.body_size, wrap, kesa_ui::TextAlign::Centre);
    const std::string body = fmt::format("“{}” is protected. Enter its password to open it.", view.file_name);
    const Size title = ctx.text.measure_styled(kPasswordPromptTitle, title_style);
    const Size text = ctx.text.measure_styled(body, body_style);
    const Size hint = ctx.text.measure_styled(kPasswordPromptHint, body_style);
    const double height = 2 * kCardPad + title.height + kCardGap + text.height + kCardGap +
                          password_field_height(view) + hint.height;
    const Rect card = Rect::from_origin_size(
        {std::round(area.centre().x - kCardWidth / 2), std::round(area.centre().y - height / 2)}, {kCardWidth, height});
    kesa_ui::surface::card(ctx.scene, ctx.theme, card, kCardRadius);
    const double cx = card.centre().x;
    double y = card.y0 + kCardPad;
    ctx.text.draw_text_styled(ctx.scene, kPasswordPromptTitle, {cx - title.width / 2, y}, c.text_primary, title_style);
    y += title.height + kCardGap;
    ctx.text.draw_text_styled(ctx.scene, body, {cx - wrap / 2, y}, c.text_secondary, body_style);
    y += text.height + kCardGap;
    draw_password_field(ctx, cx, y, view);
    y += password_field_height(view);
    ctx.text.draw_text_styled(ctx.scene, kPasswordPromptHint, {cx - wrap / 2, y}, c.text_muted, body_style);
    return card;
}

}  // namespace pdf_viewer::ui
