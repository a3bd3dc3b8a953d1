/*
 * Changes the review sidebar's state and formats its plain labels. Tab switches, reveals and wheel
 * scrolls adjust the tab, scroll and pending reveal. open_editor, cancel_editor and commit_editor
 * manage the single optional editor, and committing turns its text into at most one review action
 * or a new signer name. target_at resolves a press against the targets the last draw returned.
 */
#include "ui/sidebar.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/base/text.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::ui {
namespace {

// Both sets follow SidebarTab's order, so a tab's index picks its label.
constexpr std::array<std::string_view, kSidebarTabCount> kTabLabels = {"Comments", "Contents", "Signatures"};
constexpr std::array<std::string_view, kSidebarTabCount> kShortTabLabels = {"Notes", "TOC", "Sign"};
constexpr double kShortLabelsAbove = 1.25;  // UI scale

// Linear search by id; the first match wins, and nullptr means the thread is gone.
const document::Comment* find_comment(std::span<const document::Comment> comments, std::string_view id) {
    const auto it = std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == id; });
    return it == comments.end() ? nullptr : &*it;
}

std::optional<document::PdfViewerAction> body_action(const document::Comment& comment, std::string text) {
    // Checked before the unchanged test, so a blank body on a thread without replies deletes it
    // even when the stored body is that same text; on a thread with replies, a blank body is set
    // like any other change.
    if (base::is_blank(text) && comment.replies.empty()) return document::DeleteComment{comment.id};
    if (text == comment.body) return std::nullopt;
    return document::SetCommentBody{comment.id, std::move(text)};
}

}  // namespace

SidebarState make_sidebar(std::string author) {
    SidebarState sidebar;
    // signer copies author before the move leaves author empty, so these two lines cannot swap.
    sidebar.signer = author;
    sidebar.author = std::move(author);
    return sidebar;
}

void switch_tab(SidebarState& sidebar, SidebarTab tab) {
    // Reselecting the open tab keeps its scroll and its pending reveal.
    if (sidebar.tab == tab) return;
    sidebar.tab = tab;
    sidebar.scroll = 0;
    sidebar.pending_reveal.reset();
}

void reveal(SidebarState& sidebar, SidebarTab tab, std::string id) {
    // switch_tab runs first because a real switch clears pending_reveal; setting the id afterwards
    // keeps it.
    switch_tab(sidebar, tab);
    sidebar.pending_reveal = std::move(id);
}

void scroll_sidebar(SidebarState& sidebar, double dy) {
    // A positive dy lowers scroll, and only the top is bounded here: at 30, a dy of 40 gives
    // max(-10, 0) = 0.
    sidebar.scroll = std::max(sidebar.scroll - dy, 0.0);
}

void open_editor(SidebarState& sidebar, EditorPurpose purpose, std::string target, std::string_view text) {
    // emplace replaces any open editor, discarding its text.
    CommentEditor& editor = sidebar.editor.emplace();
    editor.purpose = purpose;
    editor.target = std::move(target);
    editor.field.set_text(text);
    editor.field.set_placeholder(std::string(kEditorPlaceholder));
    editor.field.set_focused(true);
}

void cancel_editor(SidebarState& sidebar) {
    sidebar.editor.reset();
}

std::optional<document::PdfViewerAction> commit_editor(SidebarState& sidebar,
                                                       std::span<const document::Comment> comments) {
    if (!sidebar.editor) return std::nullopt;
    const EditorPurpose purpose = sidebar.editor->purpose;
    // The fields are taken out before reset destroys the editor, which ends up closed on every
    // path below.
    const std::string target = std::move(sidebar.editor->target);
    std::string text = sidebar.editor->field.text();
    sidebar.editor.reset();
    if (purpose == EditorPurpose::SignerName) {
        // A blank name, such as three spaces, restores the author as signer.
        sidebar.signer = base::is_blank(text) ? sidebar.author : std::move(text);
        return std::nullopt;
    }
    const document::Comment* comment = find_comment(comments, target);
    if (!comment) return std::nullopt;
    if (purpose == EditorPurpose::EditBody) return body_action(*comment, std::move(text));
    // Only Reply reaches this point; a blank reply adds nothing.
    if (base::is_blank(text)) return std::nullopt;
    return document::AddReply{comment->id, base::uuid_v4(), sidebar.author, std::move(text),
                              utc_date(std::chrono::system_clock::now())};
}

const SidebarTarget* target_at(std::span<const SidebarTarget> targets, kesa_ui::Point point) {
    // Keeps the smallest containing rect, and the strict < keeps the earliest of equal areas, so a
    // 20×10 chip inside a 300×200 card wins over the card.
    const SidebarTarget* best = nullptr;
    double best_area = 0;
    for (const SidebarTarget& target : targets) {
        if (!target.rect.contains(point)) continue;
        const double area = target.rect.width() * target.rect.height();
        if (!best || area < best_area) {
            best = &target;
            best_area = area;
        }
    }
    return best;
}

std::span<const std::string_view> sidebar_tab_labels(double ui_scale) {
    return ui_scale > kShortLabelsAbove ? std::span<const std::string_view>(kShortTabLabels)
                                        : std::span<const std::string_view>(kTabLabels);
}

std::string comments_header(std::span<const document::Comment> comments) {
    if (comments.empty()) return "No comments yet";
    // Counts unresolved threads: 3 threads with one resolved read "3 threads · 2 open".
    const auto open =
        std::count_if(comments.begin(), comments.end(), [](const auto& c) { return !c.resolved; });
    return fmt::format("{} threads · {} open", comments.size(), open);
}

std::string comment_date_label(const std::optional<std::string>& stored) {
    if (!stored) return {};
    const std::string_view text = base::trim_ascii(*stored);
    // Reads `count` decimal digits starting at `from`, or returns -1 at the first non-digit.
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Indices 0 to 9 exist once the size is at least 10, and index 10 is read only when the size
    // exceeds 10; a timestamp such as "2026-12-13T08:00Z" passes.
    const bool day_form = text.size() >= 10 && text[4] == '-' && text[7] == '-' &&
                          (text.size() == 10 || text[10] == 'T' || text[10] == ' ');
    const int year = day_form ? number(0, 4) : -1, month = day_form ? number(5, 2) : -1,
              day = day_form ? number(8, 2) : -1;
    // A failed parse or an out-of-range part returns the trimmed text unchanged.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return std::string(text);
    // Parts print as integers, so "2026-03-05" becomes "5 Mar 2026".
    return fmt::format("{} {} {}", day, kMonths[static_cast<std::size_t>(month - 1)], year);
}

}  // namespace pdf_viewer::ui
