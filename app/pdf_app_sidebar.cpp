// PdfApp: the review sidebar: presses on the targets the last frame drew,
// the pad's strokes, its scroll, and the comment editor that takes the
// keyboard while it is open.

#include <algorithm>

#include "app/pdf_app.h"

namespace pdf_viewer::app {
namespace {

// Finds a comment by id with a linear scan, and returns null when none matches.
const document::Comment* find_comment(const ui::ReviewView& review, std::string_view id) {
    const auto& comments = review.items().comments;
    const auto it = std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == id; });
    return it == comments.end() ? nullptr : &*it;
}

}  // namespace

// "Clear" lies on the pad and wins over a new stroke; elsewhere on the
// drawn pad a press starts one; otherwise the smallest target under it acts.
bool PdfApp::on_sidebar_press(kesa_ui::Point p, kesa_ui::State& state) {
    // Presses are matched against the targets recorded when the last frame was drawn.
    const ui::SidebarTarget* target = ui::target_at(m_record.sidebar_targets, p);
    // The pad counts only on the Signatures tab, in Drawn mode, and within the part of the pad
    // visible in the sidebar view.
    const bool on_pad = m_sidebar.tab == ui::SidebarTab::Signatures &&
                        m_sidebar.pad.mode == ui::SignatureMode::Drawn &&
                        m_sidebar.pad.rect.intersect(m_sidebar.view).contains(p);
    if (on_pad && !(target && target->kind == ui::SidebarTargetKind::ClearPad)) {
        ui::begin_stroke(m_sidebar.pad, p);
    } else if (target) {
        // The target is copied, so the action does not rely on the recorded target list while it
        // changes the app's state.
        const ui::SidebarTarget chosen = *target;
        apply_sidebar_target(chosen, state);
    }
    request_redraw();
    // Every sidebar press is consumed and redrawn, even one that hits nothing.
    return true;
}

bool PdfApp::on_sidebar_move(kesa_ui::Point p) {
    // Moves go both to the pad's stroke and to an open editor, so that a drag selection in the
    // field keeps working.
    bool changed = ui::extend_stroke(m_sidebar.pad, p);
    if (m_sidebar.editor &&
        m_sidebar.editor->field.handle_event(kesa_ui::PointerMove{p}) != kesa_ui::TextInputOutcome::Ignored)
        changed = true;
    std::optional<ui::SidebarTarget> hovered;
    // Hover is tracked only inside the sidebar region; moving outside it clears the hover.
    if (m_view.regions.sidebar.contains(p))
        if (const ui::SidebarTarget* target = ui::target_at(m_record.sidebar_targets, p)) hovered = *target;
    // A change of hover alone is enough to ask for a redraw.
    if (hovered != m_sidebar.hovered) {
        m_sidebar.hovered = hovered;
        changed = true;
    }
    return changed;
}

bool PdfApp::on_sidebar_release(kesa_ui::Point p) {
    // A stroke in progress takes the release; the editor sees a release only when no stroke is
    // being drawn.
    if (m_sidebar.pad.stroke_in_progress) {
        ui::end_stroke(m_sidebar.pad);
        return true;
    }
    return m_sidebar.editor && m_sidebar.editor->field.handle_event(kesa_ui::PointerRelease{p}) !=
                                   kesa_ui::TextInputOutcome::Ignored;
}

void PdfApp::on_sidebar_wheel(double dy) {
    ui::scroll_sidebar(m_sidebar, dy);
    request_redraw();
}

// Keys and the input method's text go to the open editor: Escape cancels
// it, Enter commits it, everything else edits. An editor the sidebar no
// longer shows gives the keyboard back.
bool PdfApp::sidebar_editor_takes(const kesa_ui::Event& event, kesa_ui::State& state) {
    // Without an open editor, or for events other than text, the event is left for the caller.
    if (!m_sidebar.editor) return false;
    const bool text_event = std::holds_alternative<kesa_ui::Key>(event) ||
                            std::holds_alternative<kesa_ui::TextCommit>(event) ||
                            std::holds_alternative<kesa_ui::Preedit>(event);
    if (!text_event) return false;
    // With the sidebar hidden, the editor is cancelled and the event is not consumed.
    if (m_view.regions.sidebar.is_empty()) {
        ui::cancel_editor(m_sidebar);
        return false;
    }
    request_redraw();
    // A cancelled outcome closes the editor without dispatching anything, while a submitted one
    // commits through commit_sidebar_editor.
    switch (m_sidebar.editor->field.handle_event(event)) {
        case kesa_ui::TextInputOutcome::Cancelled:
            ui::cancel_editor(m_sidebar);
            break;
        case kesa_ui::TextInputOutcome::Submitted:
            commit_sidebar_editor(state);
            break;
        default:
            break;
    }
    return true;
}

// A press in the editor's field edits there; any other press commits the
// editor and goes on to whatever lies under it.
bool PdfApp::editor_press(const kesa_ui::PointerPress& press, kesa_ui::State& state) {
    // Requires an open editor, since it is used without a check here.
    const kesa_ui::TextInput& field = m_sidebar.editor->field;
    if (!m_view.regions.sidebar.is_empty() && m_sidebar.view.contains(press.pos) &&
        field.box().contains(press.pos)) {
        m_sidebar.editor->field.handle_event(press);
        return true;
    }
    // Returning false lets the caller go on to handle the press on whatever lies under it.
    commit_sidebar_editor(state);
    return false;
}

void PdfApp::commit_sidebar_editor(kesa_ui::State& state) {
    // commit_editor may yield no action, in which case nothing is dispatched, but a redraw is
    // still asked for.
    if (auto action = ui::commit_editor(m_sidebar, m_review.items().comments)) dispatch(*action, state);
    request_redraw();
}

void PdfApp::apply_sidebar_target(const ui::SidebarTarget& target, kesa_ui::State& state) {
    using Kind = ui::SidebarTargetKind;
    // The comment is looked up only when the target carries an id. Kinds that need a comment do
    // nothing when it is gone.
    const document::Comment* comment = target.id.empty() ? nullptr : find_comment(m_review, target.id);
    switch (target.kind) {
        case Kind::Tab:
            // Tab numbers outside the known tabs are ignored.
            if (target.number < ui::kSidebarTabCount)
                ui::switch_tab(m_sidebar, static_cast<ui::SidebarTab>(target.number));
            break;
        case Kind::Page:
            ui::go_to_page(m_view, target.number);
            break;
        case Kind::Thread:
            select_thread(target.id);
            break;
        case Kind::EditBody:
            if (comment) ui::open_editor(m_sidebar, ui::EditorPurpose::EditBody, comment->id, comment->body);
            break;
        case Kind::Reply:
            if (comment) ui::open_editor(m_sidebar, ui::EditorPurpose::Reply, comment->id, "");
            break;
        case Kind::ToggleResolved:
            // Flips the comment's resolved state.
            if (comment) dispatch(document::SetCommentResolved{comment->id, !comment->resolved}, state);
            break;
        case Kind::DeleteComment:
            if (comment) dispatch(document::DeleteComment{comment->id}, state);
            break;
        case Kind::ChooseSign:
            select_tool(ui::Tool::Sign);
            break;
        case Kind::SignerName:
            ui::open_editor(m_sidebar, ui::EditorPurpose::SignerName, {}, m_sidebar.signer);
            break;
        case Kind::PlacedSignature:
            select_placed_signature(target.number);
            break;
        case Kind::DeleteSignature:
            delete_placed_signature(target.id, state);
            break;
        case Kind::PadMode:
            // Number 0 selects the typed mode, and any other number selects the drawn mode.
            ui::set_mode(m_sidebar.pad,
                         target.number == 0 ? ui::SignatureMode::Typed : ui::SignatureMode::Drawn);
            break;
        case Kind::ClearPad:
            ui::clear_pad(m_sidebar.pad);
            break;
    }
    request_redraw();
}

// The thread's note becomes the selected mark and its page comes into view.
void PdfApp::select_thread(const std::string& comment_id) {
    const document::Comment* comment = find_comment(m_review, comment_id);
    if (!comment) return;
    m_tools.selected_signature.reset();
    // The note's mark is selected only if it still exists; otherwise nothing stays selected.
    if (comment->anno && m_review.find_annotation(*comment->anno))
        m_tools.selected_annotation = *comment->anno;
    else
        m_tools.selected_annotation.reset();
    ui::go_to_page(m_view, comment->page);
}

void PdfApp::reveal_in_sidebar(ui::SidebarTab tab, std::string id) {
    ui::reveal(m_sidebar, tab, std::move(id));
    // Shows the sidebar when it is hidden, so the revealed item can be seen.
    if (!m_view.sidebar_visible) ui::toggle_sidebar(m_view, m_tools.tool);
    request_redraw();
}

void PdfApp::reveal_thread_of(std::string_view annotation_id) {
    // An annotation with no thread reveals nothing.
    if (const document::Comment* thread = m_review.thread_of(annotation_id))
        reveal_in_sidebar(ui::SidebarTab::Comments, thread->id);
}

void PdfApp::open_thread_editor(std::string comment_id, std::string_view body) {
    reveal_in_sidebar(ui::SidebarTab::Comments, comment_id);
    ui::open_editor(m_sidebar, ui::EditorPurpose::EditBody, std::move(comment_id), body);
}

// Returns false when the id matches no comment, and opens nothing in that case.
bool PdfApp::edit_comment(std::string_view comment_id) {
    const document::Comment* comment = find_comment(m_review, comment_id);
    if (!comment) return false;
    open_thread_editor(comment->id, comment->body);
    return true;
}

}  // namespace pdf_viewer::app
