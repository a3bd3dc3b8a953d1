/*
 * Paints the toolbar from a ToolbarView snapshot and finds the tooltip under a point, and both
 * read every rectangle from the ToolbarLayout the view points to. draw_toolbar pushes the band
 * into the hit list first and then each control in drawing order. Swatches, the colour button and
 * the zoom label are drawn and registered only when the layout holds them. Hover and press come
 * from the view's pointer fields, and nothing is kept between calls. toolbar_tooltip tests the
 * controls in a fixed order and returns the first one that contains the point.
 */
#include "ui/toolbar.h"

#include <cmath>
#include <fmt/format.h>

#include "document/anno_color.h"
#include "platform/ui/button.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "ui/glyphs.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// The chip is painted this far inside its hit rectangle, so the clickable area reaches past the
// drawn chip.
constexpr double kChipInset = 2;
// The radii for an idle swatch, for the current or hovered one, and for the ring drawn around the
// current colour.
constexpr double kSwatchRadius = 6.5;
constexpr double kCurrentSwatchRadius = 8.0;
constexpr double kSwatchRingRadius = 10.5;

// Indexed by tool index, so its order must match the Tool enum and kToolNames.
constexpr Glyph kToolGlyphs[kToolCount] = {Glyph::Select, Glyph::Highlight, Glyph::Draw, Glyph::Note, Glyph::Sign};

bool hovered(const ToolbarView& v, const Rect& r) { return v.pointer && r.contains(*v.pointer); }

// A disabled control never reports hover or press, so it does not light up under the pointer.
kesa_ui::ButtonState state_of(const ToolbarView& v, const Rect& r, bool active, bool enabled = true) {
    const bool over = enabled && hovered(v, r);
    return {.hovered = over, .pressed = over && v.pointer_down, .active = active, .enabled = enabled};
}

void icon_button(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const ToolbarView& v, const Rect& r,
                 Glyph glyph, bool active, bool enabled, HitId id, HitList& hits) {
    const kesa_ui::ButtonState state = state_of(v, r, active, enabled);
    kesa_ui::Button::paint_chip(scene, theme, r.inset(kChipInset), state);
    const kesa_ui::Color ink = enabled ? kesa_ui::Button::chip_colors(theme, state).label : theme.colors.text_muted;
    // Only active or disabled glyphs take the chip's computed ink; an enabled, inactive glyph uses
    // the primary text colour whether or not it is hovered.
    draw_glyph(scene, glyph, r.centre(), enabled && !active ? theme.colors.text_primary : ink);
    hits.push(id, r);
}

void text_button(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                 const ToolbarView& v, const Rect& r, std::string_view label, bool active, kesa_ui::Color ink,
                 HitId id, HitList& hits) {
    kesa_ui::Button::paint_chip(scene, theme, r.inset(kChipInset), state_of(v, r, active));
    // Measures the label at the view's small text size so that it can be centred in the button.
    const kesa_ui::Size size = text.measure(label, v.text_small);
    text.draw_text(scene, label, {r.centre().x - size.width / 2, r.centre().y - size.height / 2}, ink, v.text_small);
    hits.push(id, r);
}

// Both FitPage and FitWidth count as fit modes; any Custom zoom does not.
bool fit_mode(const ToolbarView& v) { return v.zoom_mode != ZoomModeKind::Custom; }

}  // namespace

// The zoom is a multiplier, so 1.5 becomes 150 and then "150%".
std::string zoom_percent_label(double zoom) { return fmt::format("{}%", std::lround(zoom * 100)); }

void draw_toolbar(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                  const ToolbarView& v, HitList& hits) {
    // The layout pointer is read without a check, so it must be set before drawing.
    const ToolbarLayout& l = *v.layout;
    kesa_ui::chrome::shell::panel_ground(scene, theme, l.band);
    kesa_ui::chrome::shell::panel_border(scene, theme, l.band, kesa_ui::chrome::shell::Side::Bottom);
    hits.push({HitKind::ToolbarBand}, l.band);

    // The thumbnails button is shown as active while the rail is visible.
    icon_button(scene, theme, v, l.thumbnails, Glyph::Thumbnails, v.rail_visible, true, {HitKind::Thumbnails}, hits);
    icon_button(scene, theme, v, l.open, Glyph::Open, false, v.open_enabled, {HitKind::Open}, hits);
    icon_button(scene, theme, v, l.save, Glyph::Save, false, v.save_enabled, {HitKind::Save}, hits);
    for (std::size_t i = 0; i < kToolCount; ++i)
        icon_button(scene, theme, v, l.tools[i], kToolGlyphs[i], tool_index(v.tool) == i, true,
                    {HitKind::Tool, static_cast<std::uint32_t>(i)}, hits);
    if (l.swatches) {
        for (std::size_t i = 0; i < kColorCount; ++i) {
            const Rect& r = (*l.swatches)[i];
            const kesa_ui::Color color = theme.colors.marker(i);
            // The current colour is drawn larger with a ring around it; any other swatch grows to
            // the current size only while hovered.
            if (i == v.color) {
                scene.fill_circle(r.centre(), kCurrentSwatchRadius, color);
                scene.stroke_circle(r.centre(), kSwatchRingRadius, color, 2.0);
            } else {
                scene.fill_circle(r.centre(), hovered(v, r) ? kCurrentSwatchRadius : kSwatchRadius, color);
            }
            // A swatch's hit carries the colour index, just as a tool's hit carries the tool
            // index.
            hits.push({HitKind::Swatch, static_cast<std::uint32_t>(i)}, r);
        }
    }
    if (l.color_button) {
        const Rect& r = *l.color_button;
        const kesa_ui::Color color = theme.colors.marker(v.color);
        // Hovering grows the fill to just inside the ring, and the ring turns to the accent colour
        // while the popup is open.
        scene.fill_circle(r.centre(), hovered(v, r) ? kSwatchRingRadius - 1 : kCurrentSwatchRadius, color);
        scene.stroke_circle(r.centre(), kSwatchRingRadius, v.color_popup_open ? theme.colors.accent : color, 2.0);
        hits.push({HitKind::ColorButton}, r);
    }
    icon_button(scene, theme, v, l.zoom_out, Glyph::ZoomOut, false, true, {HitKind::ZoomOut}, hits);
    if (l.zoom_label)
        text_button(scene, text, theme, v, *l.zoom_label, zoom_percent_label(v.zoom), false,
                    theme.colors.text_primary, {HitKind::ZoomLabel}, hits);
    icon_button(scene, theme, v, l.zoom_in, Glyph::ZoomIn, false, true, {HitKind::ZoomIn}, hits);
    // The label reads "Wide" under fit width and "Fit" otherwise, Custom included. The button is
    // active, in accent ink, only while a fit mode holds.
    text_button(scene, text, theme, v, l.fit, v.zoom_mode == ZoomModeKind::FitWidth ? "Wide" : "Fit", fit_mode(v),
                fit_mode(v) ? theme.colors.accent : theme.colors.text_primary, {HitKind::Fit}, hits);
    icon_button(scene, theme, v, l.find, Glyph::Find, v.search_open, true, {HitKind::Find}, hits);
    icon_button(scene, theme, v, l.sidebar, Glyph::Sidebar, v.sidebar_visible, true, {HitKind::Sidebar}, hits);
}

std::optional<kesa_ui::TooltipRegion> toolbar_tooltip(const ToolbarView& v, Point p) {
    const ToolbarLayout& l = *v.layout;
    // Returns a region only when the point lies inside r, so each check below either answers or
    // falls through to the next.
    auto region = [&](const Rect& r, std::string text) -> std::optional<kesa_ui::TooltipRegion> {
        if (!r.contains(p)) return std::nullopt;
        return kesa_ui::TooltipRegion{r, std::move(text)};
    };
    if (auto r = region(l.open, "Open a PDF…  (Ctrl O)")) return r;
    if (auto r = region(l.save, "Save annotated PDF…  (Ctrl S)")) return r;
    for (std::size_t i = 0; i < kToolCount; ++i)
        if (auto r = region(l.tools[i], fmt::format("{}  ({})", kToolNames[i], i + 1))) return r;
    if (l.swatches)
        for (std::size_t i = 0; i < kColorCount; ++i)
            if (auto r = region((*l.swatches)[i], fmt::format("{} marker", document::kAnnoColorLabels[i]))) return r;
    if (l.color_button)
        if (auto r = region(*l.color_button, fmt::format("{} marker — choose a colour",
                                                         document::kAnnoColorLabels[v.color % kColorCount])))
            return r;
    if (auto r = region(l.zoom_out, "Zoom out  (Ctrl −)")) return r;
    if (auto r = region(l.zoom_in, "Zoom in  (Ctrl +)")) return r;
    if (l.zoom_label)
        if (auto r = region(*l.zoom_label, "Reset zoom / fit  (Ctrl 0)")) return r;
    if (auto r = region(l.fit, v.zoom_mode == ZoomModeKind::FitWidth ? "Fit width  (W)" : "Fit page  (0)")) return r;
    if (auto r = region(l.find, "Find in document  (Ctrl F)")) return r;
    // The toggle tooltips say what a click will do given the current visibility.
    if (auto r = region(l.thumbnails, v.rail_visible ? "Hide page thumbnails" : "Show page thumbnails")) return r;
    // The last check, so a point outside every control returns nullopt from here.
    return region(l.sidebar, v.sidebar_visible ? "Hide sidebar  (B)" : "Show sidebar  (B)");
}

}  // namespace pdf_viewer::ui
