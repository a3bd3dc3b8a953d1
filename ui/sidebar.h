#pragma once
// The review sidebar's state: the open tab, its scroll, a thread or
// signature waiting to be brought into view, the target under the pointer,
// the one text editor of the sidebar (a comment's body, a reply, or
// the signer's name) and the signature pad. Changed only by the operations
// below and by settle_sidebar once per frame; drawing reads it.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/projections.h"
#include "document/review_action.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_input.h"
#include "ui/signature_pad.h"

namespace pdf_viewer::ui {

enum class SidebarTab : std::uint8_t { Comments = 0, Contents = 1, Signatures = 2 };
inline constexpr std::size_t kSidebarTabCount = 3;

// What a press on a target does; the payload is in brackets.
enum class SidebarTargetKind : std::uint8_t {
    Tab = 0,               // switch tab [tab]
    Page = 1,              // go to a page [page]
    Thread = 2,            // select the thread's note and go to its page [comment id]
    EditBody = 3,          // edit the comment's body [comment id]
    Reply = 4,             // write a reply [comment id]
    ToggleResolved = 5,    // [comment id]
    DeleteComment = 6,     // [comment id]
    ChooseSign = 7,        // choose the Sign tool
    SignerName = 8,        // edit the signer's name
    PlacedSignature = 9,   // select a placed signature and go to its page [index in the projection]
    DeleteSignature = 10,  // [signature id]
    PadMode = 11,          // typed or drawn [SignatureMode]
    ClearPad = 12,         // clear the drawn signature
};

struct SidebarTarget {
    SidebarTargetKind kind = SidebarTargetKind::Tab;
    std::uint64_t number = 0;  // tab, page, placement index or mode
    std::string id;            // comment or signature id
    kesa_ui::Rect rect;        // screen, clipped to what shows
    std::size_t row = 0;       // an outline row's index, for the contents tab's Page targets
    bool operator==(const SidebarTarget&) const = default;
};

enum class EditorPurpose : std::uint8_t { EditBody, Reply, SignerName };

struct CommentEditor {
    EditorPurpose purpose = EditorPurpose::EditBody;
    std::string target;  // the comment's id; empty for the signer's name
    kesa_ui::TextInput field;
};

struct SidebarState {
    SidebarTab tab = SidebarTab::Comments;
    double scroll = 0;                          // pixels, clamped by settle_sidebar
    std::optional<std::string> pending_reveal;  // a comment or signature id
    std::optional<SidebarTarget> hovered;       // the target under the pointer, as the last frame drew it
    kesa_ui::Rect view;                         // the scrolled content area on screen
    std::optional<CommentEditor> editor;
    std::string author;  // writes notes, comments and replies
    std::string signer;  // signs placed signatures; starts as the author
    SignaturePad pad;
};

inline constexpr std::string_view kEditorPlaceholder = "Write a comment…";

// A fresh sidebar for `author`, who is also the first signer.
SidebarState make_sidebar(std::string author);

// Switching to another tab scrolls to its top and drops a pending reveal.
void switch_tab(SidebarState& sidebar, SidebarTab tab);
// Shows `tab` and brings the thread or signature `id` into view on the next
// frame. Opening the sidebar itself is the view's.
void reveal(SidebarState& sidebar, SidebarTab tab, std::string id);
// The wheel: a positive dy scrolls towards the top; never above it.
void scroll_sidebar(SidebarState& sidebar, double dy);

// Opens the editor on `text`, focused, the cursor at its end.
void open_editor(SidebarState& sidebar, EditorPurpose purpose, std::string target, std::string_view text);
void cancel_editor(SidebarState& sidebar);
// Closes the editor and returns the review action its text makes, if any:
// an emptied body of a thread without replies deletes the thread, another
// changed body is set; a reply is added when it has text, dated today
// (UTC); the signer's name
// takes the text, or the author's name when it is blank. `comments` are the
// review's threads; a thread that no longer exists takes no action.
std::optional<document::PdfViewerAction> commit_editor(SidebarState& sidebar,
                                                       std::span<const document::Comment> comments);

// The target a press at `point` chooses: the smallest containing it, the
// first drawn of equal ones.
const SidebarTarget* target_at(std::span<const SidebarTarget> targets, kesa_ui::Point point);

// The tab labels at `ui_scale`: short ones when the scale is above 1.25.
std::span<const std::string_view> sidebar_tab_labels(double ui_scale);
// "3 threads · 2 open", or "No comments yet".
std::string comments_header(std::span<const document::Comment> comments);
// The date a comment card shows: "13 Dec 2026" for a stored "2026-12-13"
// (or a timestamp that starts so); another client's free text as it is,
// trimmed; nothing for none.
std::string comment_date_label(const std::optional<std::string>& stored);

}  // namespace pdf_viewer::ui
