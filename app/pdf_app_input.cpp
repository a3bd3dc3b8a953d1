// PdfApp: routing input events, and the keyboard.

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "document/review_action.h"
#include "platform/ui/state.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Key;

// Each input event is routed through a fixed chain of handlers, and keys are turned into view,
// tool and document actions. handle_event first records the pointer position and modifiers. It
// then offers the event to an open context menu, the password field, the sidebar editor and
// search, and only after those to the key, pointer, wheel and pinch handlers. The first handler
// that takes the event ends the chain. Keys split into command keys, with Ctrl or Super held, and
// plain keys. The menu built by open_mark_menu feeds handle_menu_outcome, which deletes the mark
// kept in m_menu_target.
constexpr double kArrowStep = 90;
constexpr double kPageStepFraction = 0.9;
constexpr std::string_view kDeleteItem = "delete";
constexpr std::string_view kDeleteLabel = "Delete";

// Either Ctrl or Super counts as the command modifier.
bool command_held(std::uint32_t modifiers) { return modifiers & (kesa_ui::kModCtrl | kesa_ui::kModSuper); }

// Exact, case-sensitive match against any listed name, so callers list both cases where both
// should work.
bool is_any(std::string_view key, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (key == n) return true;
    return false;
}

}  // namespace

bool PdfApp::handle_event(const kesa_ui::Event& event, kesa_ui::State& state) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, kesa_ui::PointerMove> || std::is_same_v<E, kesa_ui::PointerPress> ||
                          std::is_same_v<E, kesa_ui::PointerRelease>) {
                // Position and modifiers are recorded before any handler runs, so later code sees
                // them even when the menu or a field takes the event.
                m_pointer = e.pos;
                m_modifiers = e.modifiers;
            } else if constexpr (std::is_same_v<E, kesa_ui::Key> || std::is_same_v<E, kesa_ui::Wheel>) {
                m_modifiers = e.modifiers;
            }
        },
        event);
    if (m_menu.is_open()) {
        const kesa_ui::ContextMenuOutcome outcome = m_menu.handle_event(event);
        // An open menu sees events first; an event it does not consume falls through to the rest
        // of the chain.
        if (outcome.kind != kesa_ui::ContextMenuOutcome::Kind::NotConsumed) return handle_menu_outcome(outcome, state);
    }
    if (route_to_password(event)) return true;
    if (sidebar_editor_takes(event, state)) return true;
    if (handle_search_input(event)) return true;
    if (const auto* key = std::get_if<Key>(&event)) return handle_key(*key, state);
    if (const auto* move = std::get_if<kesa_ui::PointerMove>(&event)) return on_move(move->pos);
    if (const auto* press = std::get_if<kesa_ui::PointerPress>(&event)) {
        // Button 1 goes to the press handler and button 3 to the right-press handler; other
        // buttons are left unhandled.
        if (press->button == 1) return on_press(*press, state);
        if (press->button == 3) return on_right_press(press->pos, state);
        return false;
    }
    if (const auto* release = std::get_if<kesa_ui::PointerRelease>(&event))
        return release->button == 1 && on_release(release->pos, state);
    if (const auto* wheel = std::get_if<kesa_ui::Wheel>(&event)) {
        on_wheel(*wheel);
        // Wheel events are always reported as handled.
        return true;
    }
    if (const auto* pinch = std::get_if<kesa_ui::Pinch>(&event)) {
        // delta is a zoom factor. A non-finite, non-positive or exactly 1 factor is ignored. The
        // zoom centres on the pointer, or on the document's centre when there is no pointer.
        if (!std::isfinite(pinch->delta) || pinch->delta <= 0 || pinch->delta == 1.0) return false;
        ui::zoom_at(m_view, pinch->delta, m_pointer.value_or(m_view.regions.document.centre()));
        request_redraw();
        return true;
    }
    if (const auto* focus = std::get_if<kesa_ui::Focus>(&event)) {
        focus_changed(focus->focused);
        // Focus changes and resizes are acted on but reported as unhandled.
        return false;
    }
    if (std::holds_alternative<kesa_ui::Resize>(event)) request_redraw();
    return false;
}

// Two text fields take typing: the review sidebar's comment editor while it
// is open, else the search field while it has focus.
bool PdfApp::text_input_focused() const {
    return password_field_focused() || (m_sidebar.editor && !m_view.regions.sidebar.is_empty()) ||
           (m_search.open && m_search.focused);
}

std::optional<kesa_ui::Rect> PdfApp::ime_cursor_rect() const {
    // The fields are tried in a fixed order, so the password field wins over the sidebar editor,
    // and the editor over search, when more than one applies.
    if (password_field_focused()) return m_files.password.field.cursor_rect();
    if (m_sidebar.editor && !m_view.regions.sidebar.is_empty()) return m_sidebar.editor->field.cursor_rect();
    if (m_search.open && m_search.focused) return m_search.field.cursor_rect();
    return std::nullopt;
}

bool PdfApp::handle_menu_outcome(const kesa_ui::ContextMenuOutcome& outcome, kesa_ui::State& state) {
    request_redraw();
    // Only a chosen Delete item with a remembered target deletes anything; every other outcome
    // only redraws.
    if (outcome.kind == kesa_ui::ContextMenuOutcome::Kind::Chosen && outcome.id == kDeleteItem && m_menu_target) {
        const MenuTarget target = *m_menu_target;
        if (target.kind == MenuTarget::Kind::Annotation) {
            dispatch(document::DeleteAnnotation{target.id}, state);
            // A selection that points at the deleted annotation is dropped.
            if (m_tools.selected_annotation == target.id) m_tools.selected_annotation.reset();
        } else {
            // Any target that is not an annotation is treated as a signature.
            dispatch(document::DeleteSignature{target.id}, state);
            if (m_tools.selected_signature == target.id) m_tools.selected_signature.reset();
        }
    }
    // The target is kept only while the menu stays open, and the outcome is always reported as
    // handled.
    if (!m_menu.is_open()) m_menu_target.reset();
    return true;
}

void PdfApp::open_mark_menu(MenuTarget target, kesa_ui::Point at) {
    // Any open menu is replaced by one holding only the Delete item, kept inside the window.
    m_menu.close();
    m_menu.push({std::string(kDeleteItem), std::string(kDeleteLabel), true});
    m_menu.open_at_clamped(at, m_view.regions.window);
    m_menu_target = std::move(target);
    request_redraw();
}

bool PdfApp::handle_key(const Key& key, kesa_ui::State& state) {
    if (m_search.open && handle_search_key(key, state)) return true;
    // Copy is checked before the other command keys and is consumed even when nothing was copied.
    if (command_held(key.modifiers) && is_any(key.key, {"c", "C"})) {
        (void)copy_selection(state.clipboard());
        return true;
    }
    if (command_held(key.modifiers)) return handle_command_key(key);
    return handle_plain_key(key, state);
}

bool PdfApp::handle_command_key(const Key& key) {
    const std::string& k = key.key;
    if (is_any(k, {"o", "O"})) request_open_picker();
    else if (is_any(k, {"f", "F"})) open_search();
    else if (is_any(k, {"+", "=", "plus", "equal"})) ui::zoom_by(m_view, ui::kZoomStep);
    else if (is_any(k, {"-", "_", "minus", "underscore"})) ui::zoom_by(m_view, 1 / ui::kZoomStep);
    else if (k == "0") ui::fit_page(m_view);
    else if (is_any(k, {"s", "S"})) request_save_picker();
    else return false;
    // Unknown command keys return false without a redraw.
    request_redraw();
    return true;
}

bool PdfApp::handle_plain_key(const Key& key, kesa_ui::State& state) {
    const std::string& k = key.key;
    // Page keys move 90% of the document height but never less than one arrow step: an 800-high
    // document moves 720, and a 50-high one moves 90.
    const double page_step = std::max(kPageStepFraction * m_view.regions.document.height(), kArrowStep);
    // The first matching key wins. Digits 1 to 5 pick the tool whose enum value is the digit minus
    // one, so 3 selects value 2.
    if (is_any(k, {"space", "Page_Down", "Next", "KP_Page_Down"})) ui::pan_by(m_view, 0, page_step);
    else if (is_any(k, {"Page_Up", "Prior", "KP_Page_Up"})) ui::pan_by(m_view, 0, -page_step);
    else if (k == "Down") ui::pan_by(m_view, 0, kArrowStep);
    else if (k == "Up") ui::pan_by(m_view, 0, -kArrowStep);
    else if (k == "Left") ui::pan_by(m_view, -kArrowStep, 0);
    else if (k == "Right") ui::pan_by(m_view, kArrowStep, 0);
    else if (k == "Home") ui::go_to_page(m_view, 1);
    else if (k == "End") ui::go_to_page(m_view, m_view.page_count);
    else if (is_any(k, {"BackSpace", "Delete"})) delete_selected(state);
    else if (k == "Escape") {
        m_tools.clear_mark_selection();
        m_tools.color_popup_open = false;
        m_menu.close();
        // The target is cleared along with the menu, so a later Delete cannot act on it.
        m_menu_target.reset();
        m_rail.on_escape();
        m_status.clear();
    } else if (is_any(k, {"1", "2", "3", "4", "5"})) select_tool(static_cast<ui::Tool>(k[0] - '1'));
    else if (is_any(k, {"+", "="})) ui::zoom_by(m_view, ui::kZoomStep);
    else if (is_any(k, {"-", "_"})) ui::zoom_by(m_view, 1 / ui::kZoomStep);
    else if (k == "0") ui::fit_page(m_view);
    else if (is_any(k, {"w", "W"})) ui::fit_width(m_view);
    else if (is_any(k, {"b", "B"})) ui::toggle_sidebar(m_view, m_tools.tool);
    else if (k == "[") ui::previous_page(m_view);
    else if (k == "]") ui::next_page(m_view);
    else return false;
    // Only matched keys redraw; an unmatched key returns false.
    request_redraw();
    return true;
}

}  // namespace pdf_viewer::app
