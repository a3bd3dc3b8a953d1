#include "ui/sidebar.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/base/text.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::ui {
namespace {

constexpr std::array<std::string_view, kSidebarTabCount> kTabLabels = {"Comments", "Contents", "Signatures"};
constexpr std::array<std::string_view, kSidebarTabCount> kShortTabLabels = {"Notes", "TOC", "Sign"};
constexpr double kShortLabelsAbove = 1.25;  // UI scale

const document::Comment* find_comment(std::span<const document::Comment> comments, std::string_view id) {
    const auto it = std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == id; });
    return it == comments.end() ? nullptr : &*it;
}

std::optional<document::PdfViewerAction> body_action(const document::Comment& comment, std::string text) {
    if (base::is_blank(text) && comment.replies.empty()) return document::DeleteComment{comment.id};
    if (text == comment.body) return std::nullopt;
    return document::SetCommentBody{comment.id, std::move(text)};
}

}  // namespace

SidebarState make_sidebar(std::string author) {
    SidebarState sidebar;
    sidebar.signer = author;
    sidebar.author = std::move(author);
    return sidebar;
}

void switch_tab(SidebarState& sidebar, SidebarTab tab) {
    if (sidebar.tab == tab) return;
    sidebar.tab = tab;
    sidebar.scroll = 0;
    sidebar.pending_reveal.reset();
}

void reveal(SidebarState& sidebar, SidebarTab tab, std::string id) {
    switch_tab(sidebar, tab);
    sidebar.pending_reveal = std::move(id);
}

void scroll_sidebar(SidebarState& sidebar, double dy) {
    sidebar.scroll = std::max(sidebar.scroll - dy, 0.0);
}

void open_editor(SidebarState& sidebar, EditorPurpose purpose, std::string target, std::string_view text) {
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
    const std::string target = std::move(sidebar.editor->target);
    std::string text = sidebar.editor->field.text();
    sidebar.editor.reset();
    if (purpose == EditorPurpose::SignerName) {
        sidebar.signer = base::is_blank(text) ? sidebar.author : std::move(text);
        return std::nullopt;
    }
    const document::Comment* comment = find_comment(comments, target);
    if (!comment) return std::nullopt;
    if (purpose == EditorPurpose::EditBody) return body_action(*comment, std::move(text));
    if (base::is_blank(text)) return std::nullopt;
    return document::AddReply{comment->id, base::uuid_v4(), sidebar.author, std::move(text)};
}

const SidebarTarget* target_at(std::span<const SidebarTarget> targets, kesa_ui::Point point) {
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
    const auto open =
        std::count_if(comments.begin(), comments.end(), [](const auto& c) { return !c.resolved; });
    return fmt::format("{} threads · {} open", comments.size(), open);
}

}  // namespace pdf_viewer::ui
