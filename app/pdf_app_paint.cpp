// PdfApp: painting a laid-out frame. Every function here is const: it reads
// the state and the frame's layout, draws, and records each clickable region
// in paint order into the frame record it returns. The only things it
// writes are the layer caches, which hold pixels, not state.

#include <array>

#include "app/pdf_app.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/toast.h"
#include "ui/room_badge.h"
#include "ui/search_bar.h"
#include "ui/sidebar_draw.h"
#include "ui/toolbar.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Rect;
using ui::HitKind;

// The grip box runs from x1 - 6 to x1 + 6, a strip 12 pixels wide centred on the rail's right
// edge.
constexpr double kRailGrip = 6;  // pixels either side of the rail's edge that resize it

}  // namespace

// Each draw replaces the whole record, so presses are resolved against the most recently painted
// frame.
void PdfApp::draw(kesa_ui::DrawContext& ctx) { m_record = paint(ctx, m_layout, m_caches); }

ui::FrameRecord PdfApp::paint(kesa_ui::DrawContext& ctx, const FrameLayout& layout, DrawCaches& caches) const {
    ui::FrameRecord record;
    // With no document, shown_page is 0.
    record.shown_page = m_session.loaded ? m_view.current_page : 0;
    ctx.scene.fill_rect(m_view.regions.window, ctx.theme.colors.window);
    // The parts run back to front: each later part draws over the earlier ones and pushes its
    // regions after theirs.
    paint_document_area(ctx, layout, caches, record);
    paint_panels(ctx, layout, caches, record);
    paint_search_bar(ctx, layout, record);
    paint_password_prompt(ctx, layout, record);
    paint_toolbar_and_overlays(ctx, layout, record);
    return record;
}

void PdfApp::paint_document_area(kesa_ui::DrawContext& ctx, const FrameLayout& layout, DrawCaches& caches,
                                 ui::FrameRecord& record) const {
    const Rect& doc = m_view.regions.document;
    // With an empty layout, no canvas is drawn. Only the empty state is drawn, with its password
    // field and open button registered when they are laid out.
    if (layout.empty) {
        ui::draw_empty_state(ctx, *layout.empty, empty_state_view());
        if (layout.empty->password_field) record.hits.push({HitKind::PasswordField}, *layout.empty->password_field);
        if (layout.empty->open_button) record.hits.push({HitKind::EmptyOpen}, *layout.empty->open_button);
        return;
    }
    ui::draw_canvas(ctx.scene, ctx.text, ctx.theme, layout.canvas, m_view.viewport, caches.pages);
    // The whole document area is pushed first, then each visible page, clipped to the document
    // region, with its index.
    record.hits.push({HitKind::DocumentArea}, doc);
    for (const ui::VisiblePage& page : layout.canvas.pages)
        record.hits.push({HitKind::Page, static_cast<std::uint32_t>(page.index)}, page.rect.intersect(doc));

    // The selection toolbar floats over a finished selection.
    if (!layout.selection_box) return;
    // The palette is built from the theme's marker colours by index, and each HudColor hit carries
    // that same index.
    std::array<kesa_ui::Color, ui::kColorCount> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = ctx.theme.colors.marker(i);
    const auto hud = kesa_ui::reader_hud::SelectionHud::draw(ctx.scene, ctx.text, ctx.theme, *layout.selection_box,
                                                             m_pointer, colors, m_tools.color, doc);
    record.hits.push({HitKind::HudPanel}, hud.box);
    record.hits.push({HitKind::HudCopy}, hud.copy);
    for (std::size_t i = 0; i < hud.colors.size(); ++i)
        record.hits.push({HitKind::HudColor, static_cast<std::uint32_t>(i)}, hud.colors[i]);
    record.hits.push({HitKind::HudNote}, hud.note);
}

void PdfApp::paint_panels(kesa_ui::DrawContext& ctx, const FrameLayout& layout, DrawCaches& caches,
                          ui::FrameRecord& record) const {
    using kesa_ui::chrome::shell::Side;
    const ui::WindowRegions& r = m_view.regions;
    // When the sidebar overlays the document, the scrim covers the document region and registers
    // it, so presses there land on the scrim.
    if (r.sidebar_overlays) {
        kesa_ui::surface::fill_scrim(ctx.scene, r.document);
        record.hits.push({HitKind::Scrim}, r.document);
    }
    if (!r.rail.is_empty()) {
        kesa_ui::chrome::shell::panel_ground(ctx.scene, ctx.theme, r.rail);
        kesa_ui::chrome::shell::panel_border(ctx.scene, ctx.theme, r.rail, Side::Right);
        ui::draw_rail(ctx.scene, ctx.text, ctx.theme, m_rail, layout.rail, caches.thumbnails);
        record.hits.push({HitKind::Rail}, r.rail);
        // The grip is pushed after the rail, so its strip straddles the edge shared by the rail
        // and the region to its right.
        record.hits.push({HitKind::RailGrip}, {r.rail.x1 - kRailGrip, r.rail.y0, r.rail.x1 + kRailGrip, r.rail.y1});
    }
    if (!layout.sidebar) return;
    const ui::SidebarContent content = sidebar_content();
    // The editor's field is passed only while a sidebar editor exists; each drawn target is kept
    // in the record and registered with its kind, number and id.
    record.sidebar_targets = ui::draw_sidebar(ctx.scene, ctx.text, ctx.theme, m_sidebar, content, *layout.sidebar,
                                              m_sidebar.editor ? &m_sidebar.editor->field : nullptr);
    record.hits.push({HitKind::SidebarPanel}, r.sidebar);
    for (const ui::SidebarTarget& target : record.sidebar_targets)
        record.hits.push({HitKind::SidebarTarget, static_cast<std::uint32_t>(target.kind), target.number, target.id},
                         target.rect);
}

void PdfApp::paint_search_bar(kesa_ui::DrawContext& ctx, const FrameLayout& layout, ui::FrameRecord& record) const {
    if (!layout.search_bar) return;
    const ui::SearchBarLayout& bar = *layout.search_bar;
    ui::draw_search_bar(ctx.scene, ctx.text, ctx.theme, m_view.regions.search_bar, bar, m_search, search_bar_sizes());
    record.hits.push({HitKind::SearchBar}, m_view.regions.search_bar);
    record.hits.push({HitKind::SearchField}, bar.field);
    for (const ui::OptionTarget& toggle : bar.toggles)
        record.hits.push({HitKind::SearchOption, static_cast<std::uint32_t>(toggle.option)}, toggle.rect);
}

void PdfApp::paint_password_prompt(kesa_ui::DrawContext& ctx, const FrameLayout& layout,
                                   ui::FrameRecord& record) const {
    if (!layout.password_prompt) return;
    const auto view = password_field_view();
    // A laid-out prompt with no field view draws nothing and registers no regions.
    if (!view) return;
    ui::draw_password_prompt(ctx, *layout.password_prompt, *view, m_view.text.large);
    record.hits.push({HitKind::PasswordPrompt}, layout.password_prompt->area);
    record.hits.push({HitKind::PasswordField}, layout.password_prompt->field);
}

void PdfApp::paint_toolbar_and_overlays(kesa_ui::DrawContext& ctx, const FrameLayout& layout,
                                        ui::FrameRecord& record) const {
    // The toolbar pushes its own regions into record.hits.
    ui::draw_toolbar(ctx.scene, ctx.text, ctx.theme, layout.toolbar, record.hits);
    if (layout.color_popup) {
        ui::draw_color_popup(ctx.scene, ctx.theme, *layout.color_popup, m_tools.color, m_pointer);
        record.hits.push({HitKind::ColorPopup}, layout.color_popup->box);
        for (std::size_t i = 0; i < layout.color_popup->swatches.size(); ++i)
            record.hits.push({HitKind::ColorPopupSwatch, static_cast<std::uint32_t>(i)}, layout.color_popup->swatches[i]);
    }
    // The page bubble appears only with a document loaded, and its alpha is taken from the
    // bubble's timing at this frame.
    if (m_session.loaded)
        ui::draw_page_bubble(ctx.scene, ctx.text, ctx.theme, layout.bubble, layout.bubble_label, m_view.text.small,
                             m_bubble.alpha(ctx.now), m_pointer, record.hits);
    // tick runs on every paint, and the tooltip is drawn only when it reports true and a region is
    // set.
    if (m_tooltip.tick(ctx.now) && m_tooltip.region())
        kesa_ui::tooltip::draw_hover_tooltip(ctx.scene, ctx.text, ctx.theme, m_tooltip.region()->rect,
                                             m_tooltip.region()->text, m_view.regions.window);
    if (m_room_offline)
        ui::draw_room_badge(ctx.scene, ctx.text, ctx.theme, m_view.regions.document, ui::kRoomOfflineText,
                            m_view.text.small);
    if (m_menu.is_open()) {
        m_menu.draw(ctx.scene, ctx.text, ctx.theme);
        record.hits.push({HitKind::ContextMenu}, m_menu.box());
    }
    // The rail's page menu takes every press while it is open, wherever it lands.
    if (m_rail.menu_open()) record.hits.push({HitKind::RailMenu}, m_view.regions.window);
    // A missing shown_at makes the toast start at this frame's time.
    if (m_status.message && !m_status.message->empty())
        kesa_ui::toast::paint_transient(ctx.scene, ctx.text, ctx.theme, m_view.regions.document, *m_status.message,
                                        m_status.shown_at.value_or(ctx.now), ctx.now);
}

}  // namespace pdf_viewer::app
