/*
 * Draws a pill sized to its label, centred horizontally in the area and 12 pixels below its top.
 * The theme is unused, so the badge's amber colours stay the same in every theme.
 */
#include "ui/room_badge.h"

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::ui {
namespace {

constexpr double kTopGap = 12;
constexpr double kPadX = 14;
constexpr double kPadY = 6;
constexpr kesa_ui::Color kGround{1.0, 0.953, 0.804, 0.97};  // amber, readable on any page
constexpr kesa_ui::Color kEdge{0.851, 0.651, 0.165, 1};
constexpr kesa_ui::Color kInk{0.447, 0.314, 0.031, 1};

}  // namespace

void draw_room_badge(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme&,
                     const kesa_ui::Rect& area, std::string_view label, double text_size) {
    const kesa_ui::Size size = text.measure_weighted(label, text_size, kesa_ui::Weight::Medium);
    // The pill is the label padded by 14 on each side and 6 above and below: a 300×16 label gives
    // a 328×28 pill.
    const double w = size.width + 2 * kPadX, h = size.height + 2 * kPadY;
    const kesa_ui::Rect pill{area.centre().x - w / 2, area.y0 + kTopGap, area.centre().x + w / 2, area.y0 + kTopGap + h};
    // A radius of half the height rounds both ends fully.
    scene.fill_rounded_rect(pill, h / 2, kGround);
    scene.stroke_rounded_rect(pill, h / 2, kEdge, 1.0);
    text.draw_text_weighted(scene, label, {pill.x0 + kPadX, pill.y0 + kPadY}, kInk, text_size, kesa_ui::Weight::Medium);
}

}  // namespace pdf_viewer::ui
