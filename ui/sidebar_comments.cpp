// The comments tab: the header with the thread counts, then one card per
// thread with its author and date, page, body, replies and actions.

#include <fmt/format.h>

#include "platform/ui/avatar.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "ui/sidebar_metrics.h"
#include "ui/sidebar_paint.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;
using kesa_ui::Size;

// Full and short labels for the resolve chip; draw_footer picks the short pair when the footer
// leaves too little room.
constexpr std::string_view kResolved = "Resolved";
constexpr std::string_view kResolve = "Resolve";
constexpr std::string_view kResolvedShort = "Done";
constexpr std::string_view kResolveShort = "Fix";
constexpr std::string_view kReplyLabel = "+ Reply";
// Shown in place of an empty author name on thread cards and replies.
constexpr std::string_view kUnknownAuthor = "Unknown";

std::string_view author_of(const std::string& author) {
    return author.empty() ? kUnknownAuthor : author;
}

// "Ada · 13 Dec 2026": the author in `weight` and `ink`, then the date, when
// there is one, in the muted ink, all in `size` with the text's top at `top_left`.
void draw_byline(SidebarPaint& p, std::string_view author, const std::optional<std::string>& date,
                 Point top_left, kesa_ui::Color ink, double size, kesa_ui::Weight weight) {
    p.text.draw_text_weighted(p.scene, author, top_left, ink, size, weight);
    // With no stored date the label is empty, and the function stops after the name, so no
    // separator dot is drawn.
    const std::string label = comment_date_label(date);
    if (label.empty()) return;
    // The date starts where the name ends, measured at the same size and weight it was drawn with,
    // so the dot sits flush after it.
    const double name_w = p.text.measure_weighted(author, size, weight).width;
    p.text.draw_text(p.scene, fmt::format(" · {}", label), {top_left.x + name_w, top_left.y},
                     p.theme.colors.text_muted, size);
}

void centred_label(SidebarPaint& p, const Rect& r, std::string_view label, kesa_ui::Color color,
                   kesa_ui::Weight weight = kesa_ui::Weight::Medium) {
    // Measured at the same size and weight it is drawn with, so the label's box is centred on r's
    // centre both ways.
    const Size size = p.text.measure_weighted(label, p.content.text_small, weight);
    p.text.draw_text_weighted(p.scene, label, {r.centre().x - size.width / 2, r.centre().y - size.height / 2},
                              color, p.content.text_small, weight);
}

void draw_wrapped(SidebarPaint& p, std::string_view s, Point at, double width, kesa_ui::Color color) {
    // The wrap width is held at one or more, so a card narrowed to nothing still gets a positive
    // width.
    const auto style =
        kesa_ui::TextStyle::wrapped(p.content.text_small, std::max(width, 1.0), kesa_ui::TextAlign::Start);
    p.text.draw_text_styled(p.scene, s, at, color, style);
}

// Rectangles below are in content space; they are drawn at p.screen(…).
void draw_header_row(SidebarPaint& p, const CardLayout& card) {
    const double ts = p.layout.ts;
    const kesa_ui::Colors& c = p.theme.colors;
    const document::Comment& comment = *card.comment;
    const Rect& row = card.header;
    // The avatar is a square as tall as the header row, at its left end.
    const double side = row.height();
    kesa_ui::Avatar::draw_at(p.scene, p.text, p.theme, p.screen(row.origin()), side, comment.author);

    // The delete button is a kDeleteSide·ts square at the row's right end, vertically centred; the
    // page chip and the byline are then placed leftwards from it.
    const double half = card::kDeleteSide * ts / 2;
    const Rect del{row.x1 - 2 * half, row.centre().y - half, row.x1, row.centre().y + half};
    const bool del_hovered = p.hovered(del);
    if (del_hovered) kesa_ui::surface::hover_tier(p.scene, p.theme, p.screen(del), 4 * ts);
    draw_cross(p.scene, p.screen(del), del_hovered ? c.error : c.text_muted);

    const std::string page = fmt::format("p. {}", comment.page);
    // The page chip is its label's width plus 14·ts of padding, 20·ts tall, ending 6·ts left of
    // the delete button; at ts 1, a label 30 wide gives a chip 44 wide.
    const double chip_w = p.text.measure(page, p.content.text_small).width + 14 * ts;
    const Rect chip{del.x0 - 6 * ts - chip_w, row.centre().y - 10 * ts, del.x0 - 6 * ts,
                    row.centre().y + 10 * ts};
    p.scene.fill_rounded_rect(p.screen(chip), chip.height() / 2,
                              p.hovered(chip) ? c.surface_hover : c.surface_pressed);
    centred_label(p, p.screen(chip), page, c.text_secondary);

    const double name_x = row.x0 + side + 8 * ts;
    const std::string_view author = author_of(comment.author);
    const Size name = p.text.measure_weighted(author, p.content.text_small, kesa_ui::Weight::Semibold);
    // The byline's clip stops 6·ts short of the chip, so a long author name or date is cut off
    // instead of running under it.
    p.scene.push_clip(p.screen(Rect{name_x, row.y0, chip.x0 - 6 * ts, row.y1}));
    draw_byline(p, author, comment.date, p.screen(Point{name_x, row.centre().y - name.height / 2}), c.text_primary,
                p.content.text_small, kesa_ui::Weight::Semibold);
    p.scene.pop_clip();

    // These targets come after the card's Thread target, and target_at prefers them over the card
    // because they are smaller.
    p.target(SidebarTargetKind::Page, chip, comment.page);
    p.target(SidebarTargetKind::DeleteComment, del, 0, comment.id);
}

void draw_body_and_replies(SidebarPaint& p, const CardLayout& card) {
    const double ts = p.layout.ts;
    const kesa_ui::Colors& c = p.theme.colors;
    const document::Comment& comment = *card.comment;
    const double width = card.rect.width() - card::kBodyTextLoss * ts;
    // The body is drawn as text unless the open editor is editing this comment's body; a card with
    // a reply editor always shows its body as text.
    if (card.reply_editor || !p.state.editor || p.state.editor->target != comment.id ||
        p.state.editor->purpose != EditorPurpose::EditBody) {
        const bool empty = comment.body.empty();
        // An empty body shows the editor placeholder in muted ink instead of nothing.
        draw_wrapped(p, empty ? kEditorPlaceholder : std::string_view(comment.body),
                     p.screen(card.body).origin(), width, empty ? c.text_muted : c.text_primary);
    } else {
        p.draw_editor(card.body, 6 * ts);
    }
    // The body stays a press target whether it shows as text or as the open editor.
    p.target(SidebarTargetKind::EditBody, card.body, 0, comment.id);

    for (std::size_t i = 0; i < card.replies.size(); ++i) {
        const ReplyLayout& r = card.replies[i];
        const Rect panel = p.screen(r.panel);
        p.scene.fill_rounded_rect(panel, 6 * ts, c.chrome);
        kesa_ui::surface::edge_on(p.scene, p.theme, panel, 6 * ts);
        // card.replies[i] must describe comment.replies[i]; the two are indexed in step.
        const document::Reply& reply = comment.replies[i];
        // Only the byline is clipped to the panel; the reply text below it is wrapped to the card
        // width less kReplyTextLoss·ts.
        p.scene.push_clip(panel);
        draw_byline(p, author_of(reply.author), reply.date, {panel.x0 + 6 * ts, panel.y0 + 1 * ts}, c.text_secondary,
                    p.content.text_small * 0.9, kesa_ui::Weight::Semibold);
        p.scene.pop_clip();
        draw_wrapped(p, reply.body, p.screen(Point{r.panel.x0 + 6 * ts, r.text_top}),
                     card.rect.width() - card::kReplyTextLoss * ts, c.text_primary);
    }
    // The reply editor, when open, is drawn last, below every reply.
    if (card.reply_editor) p.draw_editor(*card.reply_editor, 6 * ts);
}

void draw_footer(SidebarPaint& p, const CardLayout& card) {
    const double ts = p.layout.ts;
    const kesa_ui::Colors& c = p.theme.colors;
    const document::Comment& comment = *card.comment;
    const Rect& row = *card.footer;
    const double chip_h = card::kChipHeight * ts;
    // Both chips share this top, which centres them vertically in the footer row.
    const double top = row.centre().y - chip_h / 2;

    const double reply_w = p.text.measure(kReplyLabel, p.content.text_small).width + card::kChipPadding * ts;
    // The reply chip is its label's width plus padding, right-aligned in the row.
    const Rect reply{row.x1 - reply_w, top, row.x1, top + chip_h};
    if (p.hovered(reply)) kesa_ui::surface::hover_tier(p.scene, p.theme, p.screen(reply), chip_h / 2);
    centred_label(p, p.screen(reply), kReplyLabel, c.accent);

    // Where the resolve chip's label has less than 54 of room, it shortens.
    const double room = reply.x0 - 8 * ts - row.x0 - card::kChipPadding * ts;
    const bool short_labels = room < card::kShortLabelBelow * ts;
    const std::string_view label = comment.resolved ? (short_labels ? kResolvedShort : kResolved)
                                                    : (short_labels ? kResolveShort : kResolve);
    // The chip is its label plus padding, but no wider than the space left of the reply chip and
    // never negative, so a very narrow card gets a zero-width chip instead of one overlapping
    // Reply.
    const double chip_w =
        std::min(p.text.measure(label, p.content.text_small).width + card::kChipPadding * ts,
                 std::max(reply.x0 - 8 * ts - row.x0, 0.0));
    const Rect chip{row.x0, top, row.x0 + chip_w, top + chip_h};
    // A resolved chip is filled green with ink chosen for that fill and does not react to hover;
    // an open one lightens under the pointer.
    if (comment.resolved) {
        p.scene.fill_rounded_rect(p.screen(chip), chip_h / 2, c.green);
        centred_label(p, p.screen(chip), label, p.theme.on_surface(c.green));
    } else {
        p.scene.fill_rounded_rect(p.screen(chip), chip_h / 2,
                                  p.hovered(chip) ? c.surface_hover : c.surface_pressed);
        centred_label(p, p.screen(chip), label, c.text_secondary);
    }
    // Both chip targets are pushed last, after the header's and body's, within this card.
    p.target(SidebarTargetKind::ToggleResolved, chip, 0, comment.id);
    p.target(SidebarTargetKind::Reply, reply, 0, comment.id);
}

void draw_card(SidebarPaint& p, const CardLayout& card) {
    const Rect r = p.screen(card.rect);
    const double radius = card::kRadius * p.layout.ts;
    const document::Comment& comment = *card.comment;
    // Highlighted only when the comment has an annotation and it equals the content's selected
    // one; a comment without anno is never highlighted.
    const bool selected =
        comment.anno && p.content.selected_annotation && *comment.anno == *p.content.selected_annotation;
    if (selected)
        kesa_ui::surface::selection_tier(p.scene, p.theme, r, radius);
    else
        kesa_ui::surface::card(p.scene, p.theme, r, radius);
    // The whole card is a Thread target, pushed before the smaller ones inside it, which win
    // presses by area.
    p.target(SidebarTargetKind::Thread, card.rect, 0, comment.id);
    draw_header_row(p, card);
    draw_body_and_replies(p, card);
    // A card laid out without a footer has no Resolve or Reply chips and no targets for them.
    if (card.footer) draw_footer(p, card);
}

}  // namespace

void draw_comments_tab(SidebarPaint& p) {
    const double s = p.layout.s;
    const std::string header = comments_header(p.content.comments);
    // The header's position is in content space and goes through p.screen, so it scrolls with the
    // cards.
    p.text.draw_text_weighted(
        p.scene, header,
        p.screen(Point{p.content.rect.x0 + comments::kHeaderLeft * s, comments::kHeaderTop * s}),
        p.theme.colors.text_secondary, p.content.text_small, kesa_ui::Weight::Medium);
    for (const CardLayout& card : p.layout.cards) {
        const Rect r = p.screen(card.rect);
        // Cards wholly above or below the view are skipped, so they draw nothing and register no
        // targets; cards partly in view are drawn whole and cut by draw_sidebar's clip to the
        // view.
        if (r.y1 < p.layout.view.y0 || r.y0 > p.layout.view.y1) continue;
        draw_card(p, card);
    }
}

}  // namespace pdf_viewer::ui
