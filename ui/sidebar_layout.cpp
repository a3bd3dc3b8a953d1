/*
 * Works out, once a frame, where each part of the review sidebar goes, and then applies the scroll
 * and any pending reveal to the state. layout_sidebar splits the sidebar into a tab strip and a
 * content view. One tab helper then fills SidebarLayout with content-space rectangles (origin at
 * the view's top-left, before scrolling), a content_height and, when they apply, the editor's box
 * and the reveal row. settle_sidebar must run after layout_sidebar in the same frame, because it
 * reads those results to scroll, clamp, place the pad and editor field on screen, and close an
 * editor whose box is gone.
 */
#include "ui/sidebar_layout.h"

#include <algorithm>

#include "platform/ui/text_renderer.h"
#include "ui/sidebar_metrics.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

// An empty string is measured as "M", so an empty body or editor still takes one line's height.
// The width is floored at 1 so a card narrower than its text loss still gets a positive wrap
// width.
double wrapped_height(kesa_ui::TextRenderer& text, std::string_view s, double size, double width) {
    const auto style = kesa_ui::TextStyle::wrapped(size, std::max(width, 1.0), kesa_ui::TextAlign::Start);
    return text.measure_styled(s.empty() ? std::string_view("M") : s, style).height;
}

// True only for an open editor with this purpose on this comment id; with no editor it
// short-circuits before dereferencing.
bool edits(const SidebarState& state, EditorPurpose purpose, const std::string& id) {
    return state.editor && state.editor->purpose == purpose && state.editor->target == id;
}

// The editor's box in a card `card_width` wide: as high as its text wrapped
// to the field's width, at least one line, and its padding.
Rect editor_box_at(kesa_ui::TextRenderer& text, const SidebarState& state, double x0, double x1, double y,
                   double card_width, double ts, double size) {
    // The editor's text wraps narrower than the body: at ts 1 a 300-wide card wraps it to 256.
    const double wrap = card_width - card::kEditorTextLoss * ts;
    const double h =
        std::max(wrapped_height(text, state.editor->field.text(), size, wrap), card::kEditorMinHeight * ts);
    return {x0, y, x1, y + h + card::kEditorPadding * ts};
}

// Stacks the card's rows down from `top`, each starting at the previous row's end plus its gap:
// header, body or body editor, one panel per reply, then either the reply editor or the footer.
// card.rect ends after the last gap, so the next card starts at rect.y1 plus the card gap.
// `comment` points into the frame's content span.
CardLayout layout_card(kesa_ui::TextRenderer& text, const SidebarState& state, const document::Comment& c,
                       double x0, double x1, double top, double ts, double size) {
    CardLayout card;
    card.comment = &c;
    const double w = x1 - x0;
    const double in0 = x0 + card::kInset * ts;
    const double in1 = x1 - card::kInset * ts;
    double y = top + card::kTopPadding * ts;
    // The header is kHeaderRow * ts but never under 24 pixels, so at ts 1 it is 24 and at ts 2 it
    // is 36.
    card.header = {in0, y, in1, y + std::max(card::kHeaderRow * ts, card::kHeaderRowMin)};
    y = card.header.y1 + card::kHeaderGap * ts;
    // While this comment's body is being edited, the body rect is sized to the editor's text
    // instead of c.body.
    if (edits(state, EditorPurpose::EditBody, c.id))
        card.body = editor_box_at(text, state, in0, in1, y, w, ts, size);
    else
        card.body = {in0, y, in1, y + wrapped_height(text, c.body, size, w - card::kBodyTextLoss * ts)};
    y = card.body.y1 + card::kBodyGap * ts;
    for (const document::Reply& reply : c.replies) {
        const double h = wrapped_height(text, reply.body, size, w - card::kReplyTextLoss * ts);
        const double author_row = card::kReplyAuthorRow * ts;
        // The panel spans the author row, the wrapped text and 3 more; text_top is where the text
        // starts, below the author row.
        card.replies.push_back(
            {{in0, y, in1, y + author_row + h + card::kReplyPanelBottom * ts}, y + author_row});
        // Advances by kReplyGap (8) below the text, so the next panel starts 5 below this panel's
        // end.
        y += author_row + h + card::kReplyGap * ts;
    }
    // The reply editor and the footer exclude each other: exactly one of the two optionals is set.
    if (edits(state, EditorPurpose::Reply, c.id)) {
        card.reply_editor = editor_box_at(text, state, in0, in1, y, w, ts, size);
        y = card.reply_editor->y1 + card::kEditorBottom * ts;
    } else {
        card.footer = Rect{in0, y, in1, y + card::kFooterRow * ts};
        y = card.footer->y1 + card::kFooterGap * ts;
    }
    card.rect = {x0, top, x1, y};
    return card;
}

// Stacks cards down the content view, each at the previous card's bottom plus kCardGap * s. It
// records the pending reveal's card and the open editor's box.
void layout_comments(kesa_ui::TextRenderer& text, const SidebarState& state, const SidebarContent& content,
                     SidebarLayout& l) {
    const double x0 = content.rect.x0 + comments::kCardInset * l.s;
    const double x1 = content.rect.x1 - comments::kCardInset * l.s;
    // The first card starts below the header: (12 + 22) * s, so 34 at s 1.
    double y = (comments::kHeaderTop + comments::kHeaderRow) * l.s;
    for (const document::Comment& c : content.comments) {
        l.cards.push_back(layout_card(text, state, c, x0, x1, y, l.ts, content.text_small));
        const CardLayout& card = l.cards.back();
        if (state.pending_reveal == c.id) l.reveal_row = card.rect;
        // When neither editor is on this card, editor_box keeps its earlier value, which stays
        // empty if no card holds the editor.
        if (card.reply_editor)
            l.editor_box = *card.reply_editor;
        else if (edits(state, EditorPurpose::EditBody, c.id))
            l.editor_box = card.body;
        y = card.rect.y1 + comments::kCardGap * l.s;
    }
    // With no comments the height ends at the first card's top (34 at s 1). Otherwise the trailing
    // card gap is swapped for kBottom.
    l.content_height = content.comments.empty() ? y : y - comments::kCardGap * l.s + comments::kBottom * l.s;
    // The field sits inside the editor's box, clear of its frame.
    if (const auto box = l.editor_box)
        l.editor_box = Rect{box->x0 + card::kEditorInsetX * l.ts, box->y0 + card::kEditorInsetY * l.ts,
                            box->x1 - card::kEditorInsetX * l.ts, box->y1 - card::kEditorInsetY * l.ts};
}

// Outline rows sit at a fixed 32 * s pitch and are 30 * s high; at s 1, row 2 spans 102..132. An
// empty outline gives a content height of 46 * s. This tab sets no reveal row and no editor box.
void layout_contents(const SidebarContent& content, SidebarLayout& l) {
    const double x0 = content.rect.x0 + contents::kRowInset * l.s;
    const double x1 = content.rect.x1 - contents::kRowInset * l.s;
    for (std::size_t i = 0; i < content.outline.size(); ++i) {
        const double y = (contents::kRowsTop + contents::kRowPitch * static_cast<double>(i)) * l.s;
        l.outline_rows.push_back({x0, y, x1, y + contents::kRowHeight * l.s});
    }
    l.content_height =
        (contents::kRowsTop + contents::kRowPitch * static_cast<double>(content.outline.size()) +
         contents::kBottom) *
        l.s;
}

// Signatures lengths are plain pixels. In typed mode: box 76..134, button 150..188, placed title
// at 204, rows from 228 at a pitch of 56.
void layout_signatures(kesa_ui::TextRenderer& text, const SidebarState& state, const SidebarContent& content,
                       SidebarLayout& l) {
    using namespace signatures;
    SignaturesLayout& g = l.signatures;
    const double x0 = content.rect.x0 + kSide;
    const double x1 = content.rect.x1 - kSide;
    g.title = {x0, kTitleTop};
    g.mode_switch = {x0, kSwitchTop, x1, kSwitchTop + kSwitchHeight};
    const bool drawn = state.pad.mode == SignatureMode::Drawn;
    const double box_top = kSwitchTop + kBoxBelowSwitch;
    // The box is 96 tall for the drawing pad and 58 for the typed name.
    g.box = {x0, box_top, x1, box_top + (drawn ? kPadHeight : kTypedHeight)};
    if (!drawn) {
        // The name box stops 100 short of the box's right edge and the preview starts 96 short,
        // leaving a 4-pixel gap between them.
        g.name_box = {g.box.x0 + 8, g.box.y0 + 19, g.box.x1 - 100, g.box.y1 - 6};
        g.preview = {g.box.x1 - 96, g.box.y0 + 8, g.box.x1 - 12, g.box.y1 - 10};
        // Only typed mode sets a box for the signer-name editor; in drawn mode it stays empty and
        // settle_sidebar closes that editor.
        if (state.editor && state.editor->purpose == EditorPurpose::SignerName)
            l.editor_box = Rect{g.name_box.x0 + kNameInsetX, g.name_box.y0 + 1, g.name_box.x1 - kNameInsetX,
                                g.name_box.y1 - 1};
    } else if (!state.pad.strokes.empty()) {
        // Clear appears only once strokes are kept. It is as wide as its label plus padding and
        // right-aligned 8 inside the pad.
        const double w = text.measure(kClearLabel, content.text_small).width + kClearPadding;
        g.clear = Rect{g.box.x1 - 8 - w, g.box.y0 + 8, g.box.x1 - 8, g.box.y0 + 26};
    }
    g.place_button = {x0, g.box.y1 + kButtonGap, x1, g.box.y1 + kButtonGap + kButtonHeight};
    g.placed_title = {x0, g.place_button.y1 + kPlacedGap};
    const double rows_top = g.placed_title.y + kRowsBelowTitle;
    for (std::size_t i = 0; i < content.signatures.size(); ++i) {
        const double y = rows_top + kRowPitch * static_cast<double>(i);
        g.rows.push_back({x0, y, x1, y + kRowHeight});
        if (state.pending_reveal == content.signatures[i].id) l.reveal_row = g.rows.back();
    }
    // With no placed rows the height ends 14 below rows_top.
    l.content_height = (g.rows.empty() ? rows_top : g.rows.back().y1) + kBottom;
}

}  // namespace

// The tab strip is capped at the sidebar's bottom, so a sidebar shorter than 38 * s leaves a view
// of zero height. Only the active tab's fields are filled; the others stay default and empty.
SidebarLayout layout_sidebar(kesa_ui::TextRenderer& text, const SidebarState& state,
                             const SidebarContent& content) {
    SidebarLayout l;
    l.s = content.ui_scale;
    // Text scale is clamped to 1..2.
    l.ts = std::clamp(text.text_scale(), 1.0, 2.0);
    const Rect& r = content.rect;
    l.tabs = {r.x0, r.y0, r.x1, std::min(r.y0 + kTabHeight * l.s, r.y1)};
    l.view = {r.x0, l.tabs.y1, r.x1, r.y1};
    switch (state.tab) {
        case SidebarTab::Comments:
            layout_comments(text, state, content, l);
            break;
        case SidebarTab::Contents:
            layout_contents(content, l);
            break;
        case SidebarTab::Signatures:
            layout_signatures(text, state, content, l);
            break;
    }
    return l;
}

// A reveal scrolls as little as needed. A row above the view brings its top to the view's top; a
// row below brings its bottom to the view's bottom. For example, with 400 visible, scroll 0 and a
// row at 500..560, the scroll becomes 160.
void settle_sidebar(SidebarState& state, const SidebarLayout& layout, double editor_text_size) {
    const double visible = std::max(layout.view.height(), 0.0);
    if (state.pending_reveal && layout.reveal_row) {
        const Rect& row = *layout.reveal_row;
        if (row.y0 < state.scroll)
            state.scroll = row.y0;
        else if (row.y1 - state.scroll > visible)
            state.scroll = row.y1 - visible;
    }
    // The reveal is consumed even when the active tab laid out no row for it, so it does not carry
    // over to a later frame.
    state.pending_reveal.reset();
    // Clamps to 0..content_height - visible; content shorter than the view pins the scroll to 0.
    state.scroll = std::clamp(state.scroll, 0.0, std::max(layout.content_height - visible, 0.0));
    state.view = layout.view;
    const bool pad_shows = state.tab == SidebarTab::Signatures && state.pad.mode == SignatureMode::Drawn;
    // The pad's screen rect is reset to empty unless the drawn pad shows.
    state.pad.rect = pad_shows ? on_screen(layout, state, layout.signatures.box) : Rect{};
    if (!state.editor) return;
    if (!layout.editor_box) {
        // Its thread was deleted, or the name box no longer shows.
        state.editor.reset();
        return;
    }
    // The field goes at the box's scrolled screen position, with the caller's text size.
    state.editor->field.apply_layout_external(on_screen(layout, state, *layout.editor_box), editor_text_size);
}

// Only shifts vertically. For example, with view top 38 and scroll 100, a content y of 150 lands
// at 88.
Rect on_screen(const SidebarLayout& layout, const SidebarState& state, const Rect& content_rect) {
    return content_rect.translated(0, layout.view.y0 - state.scroll);
}

}  // namespace pdf_viewer::ui
