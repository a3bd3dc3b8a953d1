/*
 * Paints the review sidebar for one frame and collects its press targets. draw_sidebar builds a
 * SidebarPaint holding the scene, theme, state, content, layout, editor field and a shared target
 * vector. It draws the panel and tabs, then clips to the scrolled view and hands off to the open
 * tab's drawer. SidebarPaint's helpers map content-space rects to the screen by the view's top and
 * the state's scroll, test hover only inside the view, and record targets clipped to it, so
 * targets come back in paint order.
 */
#include "ui/sidebar_draw.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/path.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_input.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/toggle_group.h"
#include "ui/sidebar_metrics.h"
#include "ui/sidebar_paint.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// Width of the editor's focus ring; the ring is stroked on a box grown by half this width, so it
// sits just outside the field.
constexpr double kFocusRing = 1.5;
// Half-length of each cross stroke, not multiplied by any scale, giving a 7 by 7 cross.
constexpr double kCrossArm = 3.5;

void draw_tabs(SidebarPaint& p) {
    const auto labels = sidebar_tab_labels(p.content.ui_scale);
    // The toggle group is painted 3 inside the band; only the number of rects it returns is used
    // below.
    const std::vector<Rect> items = kesa_ui::ToggleGroup::paint(
        p.scene, p.text, p.theme, p.layout.tabs.inset(3), labels, static_cast<std::size_t>(p.state.tab),
        p.content.pointer, p.content.text_small);
    // Each third of the band switches to its tab, the track's margin included.
    const std::vector<Rect> thirds = kesa_ui::ToggleGroup::item_rects(p.layout.tabs, items.size());
    // Pushed straight into the vector rather than through target(), so tab targets are neither
    // scrolled nor clipped to the view; number holds the tab's index.
    for (std::size_t i = 0; i < thirds.size(); ++i)
        p.targets.push_back({SidebarTargetKind::Tab, i, {}, thirds[i]});
}

void draw_contents_tab(SidebarPaint& p) {
    using namespace contents;
    const double s = p.layout.s;
    const kesa_ui::Colors& c = p.theme.colors;
    // The header shows the outline's entry count, or a fixed notice when the outline is empty.
    const std::string header = p.content.outline.empty()
                                   ? std::string("No contents available")
                                   : fmt::format("{} sections", p.content.outline.size());
    p.text.draw_text(p.scene, header,
                     p.screen(Point{p.content.rect.x0 + comments::kHeaderLeft * s, kHeaderTop * s}),
                     c.text_secondary, p.content.text_small);
    for (std::size_t i = 0; i < p.content.outline.size(); ++i) {
        // outline_rows must hold a content-space rect for each outline entry, at the same index.
        const Rect row = p.screen(p.layout.outline_rows[i]);
        // Rows wholly outside the view are skipped, so they draw nothing and register no target.
        if (row.y1 < p.layout.view.y0 || row.y0 > p.layout.view.y1) continue;
        const engine::OutlineEntry& entry = p.content.outline[i];
        const bool current = entry.page == p.content.current_page;
        // The current page's row is highlighted whether or not it is hovered; hover shows only on
        // other rows.
        if (current)
            kesa_ui::surface::selection_tier(p.scene, p.theme, row, 6 * s);
        else if (p.hovered(p.layout.outline_rows[i]))
            kesa_ui::surface::hover_tier(p.scene, p.theme, row, 6 * s);
        const std::string page = std::to_string(entry.page);
        const kesa_ui::Size page_size = p.text.measure(page, p.content.text_small);
        // The page number is right-aligned kPageRight·s in from the panel's right edge.
        const double page_x = p.content.rect.x1 - kPageRight * s - page_size.width;
        p.text.draw_text(p.scene, page, {page_x, row.centre().y - page_size.height / 2}, c.text_muted,
                         p.content.text_small);
        const bool top_level = entry.depth == 0;
        const auto weight = top_level ? kesa_ui::Weight::Semibold : kesa_ui::Weight::Regular;
        const kesa_ui::Size title_size = p.text.measure_weighted(entry.title, p.content.text_small, weight);
        // Titles indent kLevelIndent·s per depth: at depth 2 a title starts at row.x0 +
        // (kTitleIndent + 2·kLevelIndent)·s.
        const double title_x = row.x0 + (kTitleIndent + kLevelIndent * entry.depth) * s;
        // The title's clip ends 8·s before the page number, so a long title is cut off instead of
        // overlapping it.
        p.scene.push_clip({row.x0, row.y0, page_x - 8 * s, row.y1});
        p.text.draw_text_weighted(p.scene, entry.title, {title_x, row.centre().y - title_size.height / 2},
                                  top_level || current ? c.text_primary : c.text_muted, p.content.text_small,
                                  weight);
        p.scene.pop_clip();
        // The row index travels in the target alongside the page, because several entries may
        // point at the same page.
        p.target(SidebarTargetKind::Page, p.layout.outline_rows[i], entry.page, {}, i);
    }
}

}  // namespace

Rect SidebarPaint::screen(const Rect& content_rect) const {
    return on_screen(layout, state, content_rect);
}

Point SidebarPaint::screen(Point content_point) const {
    // Content y moves down by the view's top and up by the scroll, and x is unchanged: with
    // view.y0 40 and scroll 100, content y 150 lands at screen y 90.
    return {content_point.x, content_point.y + layout.view.y0 - state.scroll};
}

bool SidebarPaint::hovered(const Rect& content_rect) const {
    // The pointer must also be inside the view, so content scrolled under the tab band does not
    // light up.
    return content.pointer && layout.view.contains(*content.pointer) &&
           screen(content_rect).contains(*content.pointer);
}

void SidebarPaint::target(SidebarTargetKind kind, const Rect& content_rect, std::uint64_t number,
                          std::string id, std::size_t row) {
    // Only the part showing in the view is kept, and a fully hidden rect adds no target, so no
    // target points at scrolled-away content.
    const Rect shown = screen(content_rect).intersect(layout.view);
    if (shown.is_empty()) return;
    targets.push_back({kind, number, std::move(id), shown, row});
}

void SidebarPaint::draw_editor(const Rect& frame, double radius) {
    const Rect box = screen(frame);
    scene.fill_rounded_rect(box, radius, theme.colors.surface);
    // A negative inset grows the box, so the ring is stroked around the field's fill.
    scene.stroke_rounded_rect(box.inset(-kFocusRing / 2), radius, theme.colors.focus_ring, kFocusRing);
    // Without a field from the caller, only the frame and its ring are drawn.
    if (editor_field) editor_field->draw(scene, text, theme);
}

void draw_cross(kesa_ui::Scene& scene, const Rect& rect, kesa_ui::Color color) {
    const Point c = rect.centre();
    const kesa_ui::StrokeStyle style(1.5, kesa_ui::LineJoin::Round, kesa_ui::LineCap::Round);
    scene.stroke_path(kesa_ui::Path()
                          .move_to({c.x - kCrossArm, c.y - kCrossArm})
                          .line_to({c.x + kCrossArm, c.y + kCrossArm}),
                      style, color);
    scene.stroke_path(kesa_ui::Path()
                          .move_to({c.x + kCrossArm, c.y - kCrossArm})
                          .line_to({c.x - kCrossArm, c.y + kCrossArm}),
                      style, color);
}

std::vector<SidebarTarget> draw_sidebar(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text,
                                        const kesa_ui::Theme& theme, const SidebarState& state,
                                        const SidebarContent& content, const SidebarLayout& layout,
                                        const kesa_ui::TextInput* editor_field) {
    std::vector<SidebarTarget> targets;
    SidebarPaint paint{scene, text, theme, state, content, layout, editor_field, targets};
    kesa_ui::chrome::shell::panel_ground(scene, theme, content.rect);
    kesa_ui::chrome::shell::panel_border(scene, theme, content.rect, kesa_ui::chrome::shell::Side::Left);
    draw_tabs(paint);
    // With no view area, only the panel and the tabs are drawn, and only the tab targets come
    // back.
    if (layout.view.is_empty()) return targets;
    // All tab content is drawn inside this clip, which is popped before returning.
    scene.push_clip(layout.view);
    switch (state.tab) {
        case SidebarTab::Comments:
            draw_comments_tab(paint);
            break;
        case SidebarTab::Contents:
            draw_contents_tab(paint);
            break;
        case SidebarTab::Signatures:
            draw_signatures_tab(paint);
            break;
    }
    scene.pop_clip();
    return targets;
}

}  // namespace pdf_viewer::ui
