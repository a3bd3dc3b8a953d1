// PdfApp: the review edits that input makes, each built as a typed review
// action and dispatched to the shared document.

#include <algorithm>

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "platform/actions/action_host.h"
#include "document/anno_color.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::app {
namespace {

constexpr double kMinHighlightDragWidth = 6;   // page units; a smaller drag is a click
constexpr double kMinHighlightDragHeight = 4;
constexpr double kNoteGap = 2;                 // between a selection and a note made from it
constexpr double kNoteSide = 22;               // a note marker's side at zoom 1

// The index wraps by the colour count, so any index names a colour; an index of kColorCount + 1
// names the same colour as 1.
std::string color_name(std::size_t index) {
    return std::string(document::anno_color_name(static_cast<document::AnnoColor>(index % ui::kColorCount)));
}

}  // namespace

// Returns nothing while there is no selection or while the page's text or lines are not yet known.
// Otherwise it returns the rectangles covering the selected range.
std::vector<kesa_ui::Rect> PdfApp::selection_rects() const {
    const auto& sel = m_selection.text;
    if (!sel) return {};
    const engine::TextLayer* text = m_session.text(sel->page);
    const auto* lines = m_session.text_lines(sel->page);
    if (!text || !lines) return {};
    return ui::range_rects(*text, *lines, sel->range());
}

void PdfApp::select_text(std::uint32_t page, ui::CharRange range) {
    // The whole range becomes the selection, anchored at its first character with the focus on its
    // last.
    ui::TextSelection selection{.page = page, .anchor = range.first, .focus = range.last, .anchor_range = range};
    m_selection.text = selection;
    request_redraw();
}

void PdfApp::finish_mark(kesa_ui::State& state) {
    // The mark is moved out and cleared first, so that every return below leaves no mark in
    // progress.
    const ui::MarkInProgress mark = std::move(*m_selection.mark);
    m_selection.mark.reset();
    const std::string color = color_name(m_tools.color);
    if (mark.tool == ui::Tool::Draw) {
        // An ink stroke needs at least two points; a stroke of one point adds nothing.
        if (mark.points.size() < 2) return;
        document::InkGeom ink;
        for (const auto& p : mark.points) ink.points.push_back({p.x, p.y});
        const std::string id = base::uuid_v4();
        dispatch(document::AddAnnotation{id, mark.page, std::move(ink), color, m_author}, state);
        return;
    }
    // The corners are ordered so that a drag up or to the left still gives a positive width and
    // height.
    const kesa_ui::Rect drag{std::min(mark.start.x, mark.current.x), std::min(mark.start.y, mark.current.y),
                             std::max(mark.start.x, mark.current.x), std::max(mark.start.y, mark.current.y)};
    // A drag is dropped only when it is small in both directions. A 5 by 3 drag is treated as a
    // click, while a 5 by 10 drag goes on to make a highlight.
    if (drag.width() <= kMinHighlightDragWidth && drag.height() <= kMinHighlightDragHeight) return;
    // When the page's lines are unknown, snap_highlight gets this empty list instead of a null
    // pointer.
    static const std::vector<ui::TextLine> kNoLines;
    const auto* lines = m_session.text_lines(mark.page);
    // A highlight across several lines is one gesture: one mark per line.
    m_host->begin_gesture();
    for (const document::HighlightGeom& geom : ui::snap_highlight(mark.start, mark.current, lines ? *lines : kNoLines)) {
        const std::string id = base::uuid_v4();
        dispatch(document::AddAnnotation{id, mark.page, geom, color, m_author}, state);
        // Once the loop ends, the selection is the mark of the last line.
        m_tools.selected_annotation = id;
    }
    m_host->end_gesture();
    // On the highlight path the signature selection is cleared, so only the new mark stays
    // selected.
    m_tools.selected_signature.reset();
}

void PdfApp::create_note(const ui::PagePoint& at, kesa_ui::State& state) {
    document::CreateNote note;
    note.anno_id = base::uuid_v4();
    note.comment_id = base::uuid_v4();
    note.page = at.page;
    note.x = at.x;
    note.y = at.y;
    note.color = color_name(m_tools.color);
    note.author = m_author;
    // The counter goes up before it is used, so the first note made gets 1.
    note.created = ++m_note_counter;
    note.date = ui::utc_date(std::chrono::system_clock::now());
    dispatch(note, state);
    m_tools.selected_signature.reset();
    m_tools.selected_annotation = note.anno_id;
    // Reveals the new comment in the sidebar and opens its body for editing straight away.
    open_thread_editor(note.comment_id, note.body);
}

void PdfApp::highlight_selection(std::size_t color, kesa_ui::State& state) {
    const auto rects = selection_rects();
    // Without a selection the page falls back to 1, but the rectangles are then empty, so nothing
    // is dispatched.
    const std::uint32_t page = m_selection.text ? m_selection.text->page : 1;
    m_host->begin_gesture();
    for (const kesa_ui::Rect& r : rects) {
        const std::string id = base::uuid_v4();
        // Each line rectangle becomes one highlight, given as its origin with its width and
        // height.
        dispatch(document::AddAnnotation{id, page, document::HighlightGeom{r.x0, r.y0, r.width(), r.height()},
                                         color_name(color), m_author},
                 state);
        m_tools.selected_annotation = id;
    }
    m_host->end_gesture();
    // The text selection is dropped once it has been turned into highlights.
    m_selection.text.reset();
}

void PdfApp::note_at_selection(kesa_ui::State& state) {
    const auto rects = selection_rects();
    // Both a selection and at least one rectangle are needed to place a note.
    if (rects.empty() || !m_selection.text) return;
    const std::uint32_t page = m_selection.text->page;
    const kesa_ui::Rect& first = rects.front();
    // Just past the selection's first line, kept on the page.
    const double x = std::clamp(first.x1 + kNoteGap, 0.0, std::max(ui::page_size(m_view, page - 1).width - kNoteSide, 0.0));
    // The selection is dropped before the note is made; create_note then moves the selection to
    // the new mark.
    m_selection.text.reset();
    create_note({page, x, first.y0}, state);
}

void PdfApp::recolor_selected(kesa_ui::State& state) {
    // Recolours the selected mark with the current tool colour, and does nothing when no mark is
    // selected.
    if (m_tools.selected_annotation)
        dispatch(document::SetAnnotationColor{*m_tools.selected_annotation, color_name(m_tools.color)}, state);
}

void PdfApp::delete_selected(kesa_ui::State& state) {
    // A selected mark takes precedence; the selected signature is deleted only when no mark is
    // selected.
    if (m_tools.selected_annotation) {
        dispatch(document::DeleteAnnotation{*m_tools.selected_annotation}, state);
        m_tools.selected_annotation.reset();
    } else if (m_tools.selected_signature) {
        dispatch(document::DeleteSignature{*m_tools.selected_signature}, state);
        m_tools.selected_signature.reset();
    }
}

}  // namespace pdf_viewer::app
