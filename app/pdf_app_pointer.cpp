// PdfApp: pointer presses, drags, releases and the wheel.

#include <cmath>

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "platform/ui/state.h"
#include "ui/mark_hits.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// Once a press starts a pan, scrolling waits until the pointer has gone more than 4 pixels from
// the press; after that `moved` stays set, so small jitter during a click still ends in
// `click_on_page` on release.
constexpr double kPanSlop = 4;           // pixels before a press becomes a pan
// A Draw stroke adds a point only when it lies more than 1.5 units from the last stored point,
// measured after `page_units_at` converts the pointer into page units.
constexpr double kInkStep = 1.5;         // page units between ink points
// Line-unit wheel deltas are scaled by this, and pixel deltas are used as they come. For example,
// dy = 3 lines becomes 168 pixels.
constexpr double kWheelLine = 56;        // pixels per wheel line
// With command held, dy = 120 zooms by 1 + 120/240 = 1.5, and dy = -120 zooms by 1/(1 + 0.5), so
// equal and opposite turns cancel out.
constexpr double kWheelZoomDivisor = 240;

bool shift_held(std::uint32_t modifiers) { return modifiers & kesa_ui::kModShift; }
// Either Ctrl or Super counts as the command modifier for wheel zoom.
bool command_held(std::uint32_t modifiers) { return modifiers & (kesa_ui::kModCtrl | kesa_ui::kModSuper); }

// Callers pass points in one space: window pixels for the pan slop, and page units for ink
// spacing.
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The selection toolbar draws its controls hovered, so moving on or off it redraws.
bool is_hud(const std::optional<ui::HitId>& hit) {
    // Both the old and the new hover are tested, so leaving the toolbar also redraws.
    return hit && (hit->kind == ui::HitKind::HudPanel || hit->kind == ui::HitKind::HudCopy ||
                   hit->kind == ui::HitKind::HudColor || hit->kind == ui::HitKind::HudNote);
}

}  // namespace

// Only the first active drag in this else-if chain is updated, so the order sets the priority.
// Hover tracking runs on every move, and the return value tells whether a drag was under way when
// the move arrived.
bool PdfApp::on_move(Point p) {
    if (on_sidebar_move(p)) request_redraw();
    // This is read before the drags below are updated, so a drag ended elsewhere still reports and
    // redraws this once.
    const bool was_dragging = m_selection.dragging();
    if (m_search_field_drag) {
        if (m_search.field.handle_event(kesa_ui::PointerMove{p, m_modifiers}) != kesa_ui::TextInputOutcome::Ignored)
            request_redraw();
    } else if (m_selection.marker) {
        m_selection.marker->drag.update(ui::page_units_at(m_view, m_selection.marker->page, p));
    } else if (m_selection.rail_resize) {
        // The rail width is the pointer's distance from the window's left edge, not from the grip
        // press.
        ui::set_rail_width(m_view, p.x - m_view.regions.window.x0, m_tools.tool);
    } else if (m_selection.region) {
        m_selection.region->current = ui::page_units_at(m_view, m_selection.region->page, p);
    } else if (m_selection.text && m_selection.text->dragging) {
        extend_text_selection(p);
    } else if (m_selection.pan) {
        ui::PanDrag& pan = *m_selection.pan;
        if (pan.moved || distance(p, pan.press) > kPanSlop) {
            pan.moved = true;
            // The scroll is the scroll at press minus the pointer's travel. Dragging down 10
            // pixels lowers scroll y by 10, so the content follows the pointer.
            m_view.viewport.set_scroll({pan.scroll_at_press.x - (p.x - pan.press.x),
                                        pan.scroll_at_press.y - (p.y - pan.press.y)});
            // The scroll moved, so the page counted as current may have changed.
            ui::update_current_page(m_view);
        }
    } else if (m_selection.mark) {
        ui::MarkInProgress& mark = *m_selection.mark;
        const Point units = ui::page_units_at(m_view, mark.page, p);
        if (mark.tool == ui::Tool::Draw) {
            // `points` already holds the press point, so a stroke that never moves still has one
            // point.
            if (mark.points.empty() || distance(units, mark.points.back()) > kInkStep) mark.points.push_back(units);
        } else {
            // Highlight keeps only its start and the latest corner.
            mark.current = units;
        }
    }
    // Hits come from the last drawn frame, so hover reflects what was on screen, not any change
    // made above.
    const ui::Hit* hit = m_record.hits.top_at(p);
    const ui::WindowRegions& r = m_view.regions;
    const bool over_rail = hit && (hit->id.kind == ui::HitKind::Rail || hit->id.kind == ui::HitKind::RailMenu);
    // Motion reaches the rail while its menu is open, while it drags, while the pointer is over
    // it, or while a thumbnail is still hovered, so that hover can clear once the pointer leaves.
    if (!r.rail.is_empty() && (m_rail.menu_open() || m_rail.dragging() || over_rail || m_rail.hovered_index()))
        if (m_rail.on_motion(p)) request_redraw();
    // Hover changes what the toolbar, bubble and selection toolbar show.
    std::optional<ui::HitId> hover;
    if (hit) hover = hit->id;
    // Every move redraws during a drag and while on or off the selection toolbar; otherwise it
    // redraws only when the hovered region changes.
    if (was_dragging || hover != m_hover || is_hud(hover) || is_hud(m_hover)) request_redraw();
    m_hover = std::move(hover);
    return was_dragging;
}

// A press goes to the topmost region the last frame drew under it. An open
// comment editor first commits, unless the press is in its own field.
bool PdfApp::on_press(const kesa_ui::PointerPress& press, kesa_ui::State& state) {
    const Point p = press.pos;
    // This is set and a redraw is asked for before any routing, so even presses that nothing takes
    // redraw.
    m_pointer_down = true;
    request_redraw();
    if (m_sidebar.editor && editor_press(press, state)) return true;
    const ui::Hit* hit = m_record.hits.top_at(p);
    const ui::HitKind kind = hit ? hit->id.kind : ui::HitKind::DocumentArea;
    const bool in_search = kind == ui::HitKind::SearchBar || kind == ui::HitKind::SearchField ||
                           kind == ui::HitKind::SearchOption;
    // A press anywhere outside the search bar, field or options takes focus away from search.
    if (m_search.focused && !in_search) m_search.focused = false;
    // The colours' popup takes the press that closes it.
    if (m_tools.color_popup_open) {
        m_tools.color_popup_open = false;
        if (hit && kind == ui::HitKind::ColorPopupSwatch) {
            m_tools.color = hit->id.index;
            recolor_selected(state);
        }
        // Every press while the popup is open is consumed, whether or not it lands on a swatch.
        return true;
    }
    if (!hit) return false;
    using ui::HitKind;
    switch (kind) {
    // The open button only arms here. `on_release` opens the picker only if the release lands
    // inside the button.
    case HitKind::EmptyOpen: m_open_button_armed = true; return true;
    case HitKind::Bubble:
    case HitKind::BubblePrevious:
    case HitKind::BubbleNext:
        if (kind == HitKind::BubblePrevious) ui::previous_page(m_view);
        if (kind == HitKind::BubbleNext) ui::next_page(m_view);
        // Any press on the bubble, including one on its body, keeps it shown from now.
        m_bubble.poke(m_now);
        return true;
    // These regions swallow the press so it never reaches the document under them.
    case HitKind::ToolbarBand:
    case HitKind::PasswordPrompt:
    case HitKind::PasswordField:
    case HitKind::ContextMenu:
        return true;
    case HitKind::SearchBar:
    case HitKind::SearchField:
    case HitKind::SearchOption: return on_search_press(hit->id, press);
    case HitKind::SidebarPanel:
    case HitKind::SidebarTarget: return on_sidebar_press(p, state);
    case HitKind::RailGrip:
        // Storing the press x starts the resize. `on_move` then sets the width, and the release
        // clears it.
        m_selection.rail_resize = p.x;
        return true;
    case HitKind::Rail:
    case HitKind::RailMenu:
        m_rail.on_press(p);
        handle_rail_outcomes(state);
        return true;
    case HitKind::HudPanel:
    case HitKind::HudCopy:
    case HitKind::HudColor:
    case HitKind::HudNote: return on_hud_press(hit->id, state);
    case HitKind::Scrim:
    case HitKind::Page:
    case HitKind::DocumentArea: return on_document_press(press, state);
    // Anything else is tried as a toolbar control, and kinds it doesn't know return false.
    default: return on_toolbar_press(hit->id, state);
    }
}

bool PdfApp::on_document_press(const kesa_ui::PointerPress& press, kesa_ui::State& state) {
    const Point p = press.pos;
    // In a narrow window the panels lie over the document: a press on it closes them.
    if (m_view.narrow.value_or(false) && (m_view.rail_visible || m_view.sidebar_visible)) {
        m_view.rail_visible = false;
        m_view.sidebar_visible = false;
        ui::relayout(m_view, m_tools.tool);
        return true;
    }
    // With no document loaded, the press is left unconsumed.
    if (!m_session.loaded) return false;
    if (const auto at = ui::page_at(m_view, p)) return on_page_press(*at, press, state);
    // Off the pages.
    m_selection.text.reset();
    // Off the pages, Select starts a pan, and the other tools clear the selected mark.
    if (m_tools.tool == ui::Tool::Select)
        m_selection.pan = ui::PanDrag{p, m_view.viewport.scroll(), false};
    else
        m_tools.clear_mark_selection();
    return true;
}

// Kinds not listed return false without a redraw, and each handled control redraws once.
bool PdfApp::on_toolbar_press(const ui::HitId& hit, kesa_ui::State& state) {
    switch (hit.kind) {
    case ui::HitKind::Open: request_open_picker(); break;
    case ui::HitKind::Save: request_save_picker(); break;
    // The hit's index is cast to `ui::Tool`, so the toolbar must record tool indices that match
    // the enum.
    case ui::HitKind::Tool: select_tool(static_cast<ui::Tool>(hit.index)); break;
    case ui::HitKind::Swatch:
        m_tools.color = hit.index;
        recolor_selected(state);
        break;
    case ui::HitKind::ColorButton: m_tools.color_popup_open = true; break;
    // Zooming out divides by the same step zoom-in multiplies by, so one press of each returns to
    // the same zoom.
    case ui::HitKind::ZoomOut: ui::zoom_by(m_view, 1 / ui::kZoomStep); break;
    case ui::HitKind::ZoomIn: ui::zoom_by(m_view, ui::kZoomStep); break;
    case ui::HitKind::ZoomLabel:
    case ui::HitKind::Fit: ui::toggle_fit(m_view); break;
    case ui::HitKind::Find:
        if (m_view.search_open) close_search();
        else open_search();
        break;
    case ui::HitKind::Thumbnails: ui::toggle_rail(m_view, m_tools.tool); break;
    case ui::HitKind::Sidebar: ui::toggle_sidebar(m_view, m_tools.tool); break;
    default: return false;
    }
    request_redraw();
    return true;
}

bool PdfApp::on_hud_press(const ui::HitId& hit, kesa_ui::State& state) {
    switch (hit.kind) {
    // The copy result is ignored, and the press is consumed either way.
    case ui::HitKind::HudCopy: (void)copy_selection(state.clipboard()); break;
    case ui::HitKind::HudColor: highlight_selection(hit.index, state); break;
    case ui::HitKind::HudNote: note_at_selection(state); break;
    default: break;  // the panel between its controls swallows the press
    }
    return true;
}

// With Select, a note under the pointer wins over a Shift region, which wins over text. The other
// tools start a mark or act at once on the press.
bool PdfApp::on_page_press(const ui::PagePoint& at, const kesa_ui::PointerPress& press, kesa_ui::State& state) {
    const Point units{at.x, at.y};
    switch (m_tools.tool) {
    case ui::Tool::Select: {
        if (const document::Annotation* note = ui::note_at(m_review.annotations_on(at.page), units)) {
            // This relies on `note_at` returning only notes whose geometry holds `NoteGeom`;
            // `std::get` throws for any other alternative.
            const auto& anchor = std::get<document::NoteGeom>(note->geom);
            // The drag keeps the note id, the grab point and its anchor. The release decides
            // between moving the note and selecting it.
            m_selection.marker = ui::NoteDrag{kesa_ui::MarkerDrag(note->id, units, {anchor.x, anchor.y}), at.page};
            return true;
        }
        if (shift_held(press.modifiers)) {
            // Starting a region or a text selection drops any region still pending from before.
            m_pending_region.reset();
            m_selection.region = ui::RegionDrag{at.page, units, units};
            return true;
        }
        return on_select_press(at, press);
    }
    case ui::Tool::Highlight:
    case ui::Tool::Draw:
        // The stroke begins with the press point, and start and current both begin there too.
        m_selection.mark = ui::MarkInProgress{m_tools.tool, at.page, {units}, units, units};
        return true;
    case ui::Tool::Note: create_note(at, state); return true;
    case ui::Tool::Sign: place_signature(at, state); return true;
    }
    return false;
}

bool PdfApp::on_select_press(const ui::PagePoint& at, const kesa_ui::PointerPress& press) {
    const engine::TextLayer* text = m_session.text(at.page);
    // With no text layer, or no character under the press, this falls back to panning.
    const auto hit = text ? ui::char_at(*text, {at.x, at.y}) : std::nullopt;
    if (!hit) {
        m_selection.text.reset();
        m_selection.pan = ui::PanDrag{press.pos, m_view.viewport.scroll(), false};
        return true;
    }
    m_pending_region.reset();
    ui::TextSelection selection{.page = at.page, .anchor = *hit, .focus = *hit, .anchor_range = {*hit, *hit}};
    selection.dragging = true;
    // The click count picks the unit the selection grows in: one click selects characters, two a
    // word, three a line. `anchor_range` is the unit under the press.
    switch (m_selection.clicks.press(press.pos, m_now, press.click_count)) {
    case kesa_ui::gesture::ClickKind::Single: break;
    case kesa_ui::gesture::ClickKind::Double:
        selection.granularity = ui::Granularity::Word;
        selection.anchor_range = ui::word_range(*text, *hit);
        break;
    case kesa_ui::gesture::ClickKind::Triple: {
        selection.granularity = ui::Granularity::Line;
        // The empty static vector gives `line_range` something to reference when the page has no
        // lines.
        static const std::vector<ui::TextLine> kNoLines;
        const auto* lines = m_session.text_lines(at.page);
        selection.anchor_range = ui::line_range(lines ? *lines : kNoLines, *hit);
        break;
    }
    }
    m_selection.text = selection;
    return true;
}

// Word and line drags move the focus to the far edge of the unit under the pointer. For example,
// with an anchor word of characters 10–14, a pointer over character 3 puts the focus on the first
// character of 3's word, and one over 20 puts it on the last character of 20's word.
void PdfApp::extend_text_selection(Point p) {
    ui::TextSelection& sel = *m_selection.text;
    const engine::TextLayer* text = m_session.text(sel.page);
    const auto* lines = m_session.text_lines(sel.page);
    // Without a text layer or line list the selection stays as it is.
    if (!text || !lines) return;
    const Point units = ui::page_units_at(m_view, sel.page, p);
    const auto hit = ui::char_near(*text, *lines, units);
    // When no character is near the pointer, the focus keeps its last position.
    if (!hit) return;
    switch (sel.granularity) {
    case ui::Granularity::Character: sel.focus = *hit; break;
    case ui::Granularity::Word: {
        const ui::CharRange word = ui::word_range(*text, *hit);
        sel.focus = *hit < sel.anchor_range.first ? word.first : word.last;
        break;
    }
    case ui::Granularity::Line: {
        const ui::CharRange line = ui::line_range(*lines, *hit);
        sel.focus = *hit < sel.anchor_range.first ? line.first : line.last;
        break;
    }
    }
}

// A right press on the rail goes to the rail's own menu. On a page, a signature wins over an
// annotation. Any other right press closes an open mark menu and is not consumed.
bool PdfApp::on_right_press(Point p, kesa_ui::State& state) {
    const ui::Hit* hit = m_record.hits.top_at(p);
    const ui::HitKind kind = hit ? hit->id.kind : ui::HitKind::DocumentArea;
    if (kind == ui::HitKind::Rail || kind == ui::HitKind::RailMenu) {
        m_rail.on_right_press(p, m_view.regions.window);
        handle_rail_outcomes(state);
        return true;
    }
    if (hit && kind == ui::HitKind::Page && m_session.loaded) {
        if (const auto at = ui::page_at(m_view, p)) {
            const Point units{at->x, at->y};
            if (const auto* s = ui::signature_at(m_review.signatures_on(at->page), units)) {
                open_mark_menu({MenuTarget::Kind::Signature, s->id}, p);
                return true;
            }
            if (const auto* a = ui::first_annotation_hit(m_review.annotations_on(at->page), units)) {
                open_mark_menu({MenuTarget::Kind::Annotation, a->id}, p);
                return true;
            }
        }
    }
    if (m_menu.is_open()) {
        m_menu.close();
        m_menu_target.reset();
        request_redraw();
    }
    return false;
}

// The first matching state consumes the release, so the order matters. A sidebar release or the
// armed open button beats any drag state still set.
bool PdfApp::on_release(Point p, kesa_ui::State& state) {
    m_pointer_down = false;
    request_redraw();
    if (on_sidebar_release(p)) return true;
    if (m_open_button_armed) {
        m_open_button_armed = false;
        // Pressing the open button, then moving off before release, cancels the open.
        if (open_button_rect() && open_button_rect()->contains(p)) request_open_picker();
        return true;
    }
    if (m_selection.marker) {
        const kesa_ui::MarkerDrag drag = m_selection.marker->drag;
        m_selection.marker.reset();
        // A moved note records its new anchor as a review action. An unmoved one is a click that
        // selects the note and clears any selected signature.
        if (drag.moved()) {
            dispatch(document::SetAnnotationPosition{drag.id(), drag.anchor().x, drag.anchor().y}, state);
        } else {
            m_tools.selected_signature.reset();
            m_tools.selected_annotation = drag.id();
            reveal_thread_of(drag.id());
        }
        return true;
    }
    if (m_search_field_drag) {
        m_search_field_drag = false;
        (void)m_search.field.handle_event(kesa_ui::PointerRelease{p, 1, m_modifiers});
        return true;
    }
    if (m_selection.region) {
        finish_region(state);
        return true;
    }
    if (m_selection.text && m_selection.text->dragging) {
        m_selection.text->dragging = false;
        // A press and release on one character leaves an empty selection, which is dropped and
        // handled as a plain click.
        if (!m_selection.text->is_empty()) return true;
        m_selection.text.reset();
        click_on_page(p);
        return true;
    }
    if (m_selection.rail_resize) {
        m_selection.rail_resize.reset();
        return true;
    }
    // The rail takes the release while it is dragging, even when the release lands outside it.
    if (!m_view.regions.rail.is_empty() && (m_rail.dragging() || m_view.regions.rail.contains(p))) {
        m_rail.on_release(p);
        handle_rail_outcomes(state);
        return true;
    }
    if (m_selection.pan) {
        const bool moved = m_selection.pan->moved;
        m_selection.pan.reset();
        // A pan that never passed the slop counts as a click.
        if (!moved) click_on_page(p);
        return true;
    }
    if (m_selection.mark) {
        finish_mark(state);
        return true;
    }
    return false;
}

// A click (a press and release without a drag) selects the mark under the
// pointer, or clears the selection.
void PdfApp::click_on_page(Point p) {
    // Any click on the pages clears the selected signature, even when it selects an annotation.
    m_tools.selected_signature.reset();
    const auto at = ui::page_at(m_view, p);
    const document::Annotation* hit =
        at ? ui::annotation_at(m_review.annotations_on(at->page), {at->x, at->y}) : nullptr;
    if (!hit) {
        m_tools.selected_annotation.reset();
        return;
    }
    m_tools.selected_annotation = hit->id;
    reveal_thread_of(hit->id);
}

void PdfApp::on_wheel(const kesa_ui::Wheel& wheel) {
    const double scale = wheel.unit == kesa_ui::WheelUnit::Line ? kWheelLine : 1.0;
    const double dx = wheel.dx * scale;
    const double dy = wheel.dy * scale;
    if (auto logger = spdlog::get("pdf_viewer::app"))
        logger->trace("wheel {} dx={} dy={}", wheel.unit == kesa_ui::WheelUnit::Line ? "line" : "pixel", dx, dy);
    // Without a known pointer position, the wheel acts at the document's centre.
    const Point at = m_pointer.value_or(m_view.regions.document.centre());
    const ui::WindowRegions& r = m_view.regions;
    const ui::Hit* hit = m_record.hits.top_at(at);
    const ui::HitKind kind = hit ? hit->id.kind : ui::HitKind::DocumentArea;
    if (kind == ui::HitKind::Rail) {
        // The rail gets the negated vertical delta only, and keeps the wheel even when it doesn't
        // scroll.
        if (m_rail.on_wheel(-dy)) request_redraw();
        return;
    }
    if (kind == ui::HitKind::SidebarPanel || kind == ui::HitKind::SidebarTarget) return on_sidebar_wheel(dy);
    if (command_held(wheel.modifiers)) {
        ui::zoom_at(m_view, dy > 0 ? 1 + dy / kWheelZoomDivisor : 1 / (1 - dy / kWheelZoomDivisor), at);
    } else if (shift_held(wheel.modifiers) &&
               m_view.slot.width * m_view.viewport.zoom() + 2 * ui::kViewMargin - r.document.width() > 1) {
        ui::pan_by(m_view, -dy, 0);
    } else {
        ui::pan_by(m_view, -dx, -dy);
    }
    request_redraw();
}

}  // namespace pdf_viewer::app
