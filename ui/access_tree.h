#pragma once
// The viewer's accessibility tree, built from its state as the last frame
// drew it: the toolbar with its tools and swatches, the document area (the
// empty state, or the document with its page thumbnails, and the password
// field of a protected file), the search bar, the signature pad, the review
// sidebar with the selected tab's entries and their actions, and any open
// context menu. Identifiers are stable, so an
// action reaches the same control wherever it is drawn; the identifier
// helpers below are what the application's action routing parses.
// Thread: UI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/projections.h"
#include "engine/outline_entry.h"
#include "platform/ui/access_node.h"
#include "platform/ui/geometry.h"
#include "ui/sidebar.h"
#include "ui/signature_pad.h"
#include "ui/tool.h"
#include "ui/toolbar_layout.h"

namespace pdf_viewer::ui {

inline constexpr std::string_view kAccessAppLabel = "PDF Viewer";
inline constexpr std::string_view kPasswordAccessId = "pdf.password";

// A page thumbnail in view: its plan entry (empty when the plan has none
// there), its 1-based position and whether review marks lie on its page.
struct AccessThumb {
    std::string entry_id{};
    std::uint32_t page = 1;
    kesa_ui::Rect rect{};
    bool has_marks = false;
};

// The search bar while it is open: the query, the options, the page of each
// hit in result order and the current hit.
struct AccessSearch {
    std::string query{};
    bool whole_word = false;
    bool match_case = false;
    std::vector<std::uint32_t> hit_pages{};
    std::size_t current = 0;
    kesa_ui::Rect bar{}, field{}, whole_word_toggle{}, match_case_toggle{};
};

// The password field a protected PDF asks for, on the error screen or over
// the document. Only the number of characters typed is known here.
struct AccessPassword {
    std::size_t length = 0;
    bool wrong = false;  // the last password sent was refused
    kesa_ui::Rect field{};
};

// The review sidebar as drawn; its targets give the entries' rectangles.
struct AccessSidebar {
    kesa_ui::Rect rect{};
    SidebarTab tab = SidebarTab::Comments;
    std::span<const SidebarTarget> targets{};
    std::span<const engine::OutlineEntry> outline{};
    std::span<const document::Comment> comments{};
    std::span<const document::Signature> signatures{};
    const std::string* selected_annotation = nullptr;
    const std::string* selected_signature = nullptr;
};

struct AccessInput {
    kesa_ui::Rect window{};
    // Toolbar.
    const ToolbarLayout* toolbar = nullptr;
    Tool tool = Tool::Select;
    std::size_t color = 0;
    bool rail_visible = false;
    bool sidebar_visible = false;
    kesa_ui::Rect previous_page{}, next_page{};  // the page indicator's ends, while it shows
    // The document area.
    kesa_ui::Rect document{};
    bool loaded = false;
    bool opening = false;
    std::optional<std::string> load_error{};
    std::optional<kesa_ui::Rect> open_button{};  // the empty state's button as drawn
    std::uint32_t current_page = 1;
    std::size_t page_count = 0;
    double zoom = 1.0;
    kesa_ui::Rect rail{};
    std::optional<std::vector<AccessThumb>> thumbs{};  // present while the rail shows
    std::optional<AccessSearch> search{};              // present while the search bar is open
    std::optional<AccessPassword> password{};          // present while a password is asked for
    // The signature pad, shown while the Sign tool is chosen.
    std::string signer{};
    SignatureMode pad_mode = SignatureMode::Typed;
    std::optional<AccessSidebar> sidebar{};    // present while the sidebar shows
    std::vector<kesa_ui::AccessNode> menus{};  // open context menus' own trees
};

kesa_ui::AccessNode build_access_tree(const AccessInput& input);

// Identifiers with an instance part, and reading them back.
inline constexpr std::string_view kPageIdPrefix = "pdf.page:";
inline constexpr std::string_view kMatchIdPrefix = "pdf.match:";
inline constexpr std::string_view kOutlineIdPrefix = "pdf.outline:";
inline constexpr std::string_view kToolIdPrefix = "pdf.tool:";
inline constexpr std::string_view kSwatchIdPrefix = "pdf.swatch:";
inline constexpr std::string_view kTabIdPrefix = "pdf.tab:";
inline constexpr std::string_view kSignatureModeIdPrefix = "pdf.signature-mode:";
inline constexpr std::string_view kCommentIdPrefix = "pdf.comment:";
inline constexpr std::string_view kSignatureIdPrefix = "pdf.signature:";

// "pdf.page:{entry}", with "page-{n}" for a position the plan has no entry for.
std::string page_access_id(std::string_view entry_id, std::uint32_t page);
// The decimal number after `prefix`, if `id` is exactly that.
std::optional<std::uint64_t> access_id_number(std::string_view id, std::string_view prefix);
// The tool of "pdf.tool:{n}", n = 1 to 5.
std::optional<Tool> access_id_tool(std::string_view id);
// The colour index of "pdf.swatch:{colour}" ("yellow" … "purple").
std::optional<std::size_t> access_id_swatch(std::string_view id);
// The tab of "pdf.tab:{comments|contents|signatures}".
std::optional<SidebarTab> access_id_tab(std::string_view id);
// The mode of "pdf.signature-mode:{type|draw}".
std::optional<SignatureMode> access_id_signature_mode(std::string_view id);

// "pdf.comment:{id}.{open|edit|reply|resolve|delete}" and
// "pdf.signature:{id}.{open|delete}": the item's id and the verb.
struct AccessItemAction {
    std::string item{};
    std::string verb{};
};
std::optional<AccessItemAction> access_id_item_action(std::string_view id, std::string_view prefix);

}  // namespace pdf_viewer::ui
