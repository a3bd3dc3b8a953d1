/*
 * Builds the accessibility tree of the viewer window from an AccessInput snapshot, and parses the
 * ids that tree hands out back into tools, swatches, tabs, signature modes and item actions.
 * build_access_tree puts the toolbar, the document content, the optional sidebar and any menus
 * under one application node. Each part comes from a helper that takes its rectangles from a
 * layout or from the sidebar's target list. Ids are a prefix followed by a number, a key or an
 * item id, and the access_id_* functions read exactly those formats back, so changing one side
 * means changing the other.
 */
#include "ui/access_tree.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

#include "document/anno_color.h"
#include "ui/password_field.h"
#include "ui/toolbar.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::AccessNode;
using kesa_ui::AccessRole;
using kesa_ui::Rect;
using Kind = SidebarTargetKind;

constexpr std::string_view kDocumentDescription =
    "PDF page canvas. Arrow keys scroll; Page Up and Page Down change pages.";
// Index i of both arrays is the tab whose SidebarTab value is i, both when tabs are built and when
// access_id_tab reads a key back, so their order must follow that enum.
constexpr std::array<std::string_view, kSidebarTabCount> kTabKeys = {"comments", "contents", "signatures"};
constexpr std::array<std::string_view, kSidebarTabCount> kTabLabels = {"Comments", "Contents", "Signatures"};

// Every node starts from a role, a label, an optional id and a rectangle; the default Rect is
// empty, and bounds_of skips empty ones.
AccessNode node(AccessRole role, std::string label, std::optional<std::string> id = {}, Rect rect = {}) {
    return AccessNode{.role = role, .label = std::move(label), .id = std::move(id), .rect = rect};
}

AccessNode toggle(std::string label, std::string id, Rect rect, bool on) {
    AccessNode n = node(AccessRole::Toggle, std::move(label), std::move(id), rect);
    n.checked = on;
    return n;
}

AccessNode radio(std::string label, std::string id, Rect rect, bool on) {
    AccessNode n = node(AccessRole::RadioButton, std::move(label), std::move(id), rect);
    n.checked = on;
    return n;
}

// The union of the non-empty rectangles, so a group covers only its placed children, and an
// all-empty list gives an empty Rect. Example: {0,0,10,10} and {5,5,20,8} give {0,0,20,10}.
Rect bounds_of(const std::vector<AccessNode>& nodes) {
    std::optional<Rect> box;
    for (const AccessNode& n : nodes) {
        if (n.rect.is_empty()) continue;
        // The first placed rectangle seeds the box; later ones only widen it.
        box = box ? Rect{std::min(box->x0, n.rect.x0), std::min(box->y0, n.rect.y0),
                         std::max(box->x1, n.rect.x1), std::max(box->y1, n.rect.y1)}
                  : n.rect;
    }
    return box.value_or(Rect{});
}

// The rectangle of the first sidebar target of `kind` that `matches`.
template <typename Match>
Rect target_matching(std::span<const SidebarTarget> targets, Kind kind, Match matches) {
    // The first match wins; with no match the rectangle is empty, so the node is still listed but
    // has no bounds.
    for (const SidebarTarget& t : targets)
        if (t.kind == kind && matches(t)) return t.rect;
    return {};
}

Rect target_rect(std::span<const SidebarTarget> targets, Kind kind) {
    return target_matching(targets, kind, [](const SidebarTarget&) { return true; });
}

Rect target_with_id(std::span<const SidebarTarget> targets, Kind kind, std::string_view id) {
    return target_matching(targets, kind, [&](const SidebarTarget& t) { return t.id == id; });
}

// `number` tells targets of one kind apart, such as the tab index, the pad-mode index or a
// signature's position in the list.
Rect target_numbered(std::span<const SidebarTarget> targets, Kind kind, std::uint64_t number) {
    return target_matching(targets, kind, [&](const SidebarTarget& t) { return t.number == number; });
}

// Without a toolbar layout every control still appears, with an empty rectangle, so it stays
// reachable by its id.
AccessNode toolbar_node(const AccessInput& in) {
    static const ToolbarLayout kNoLayout;
    const ToolbarLayout& l = in.toolbar ? *in.toolbar : kNoLayout;
    std::vector<AccessNode> c;
    c.push_back(node(AccessRole::Button, "Open PDF", "pdf.open", l.open));
    c.push_back(node(AccessRole::Button, "Save annotated PDF", "pdf.save", l.save));
    c.push_back(node(AccessRole::Button, "Previous page", "pdf.previous-page", in.previous_page));
    c.push_back(node(AccessRole::Button, "Next page", "pdf.next-page", in.next_page));
    c.push_back(node(AccessRole::Button, "Zoom out", "pdf.zoom-out", l.zoom_out));
    c.push_back(node(AccessRole::Button, "Zoom in", "pdf.zoom-in", l.zoom_in));
    c.push_back(node(AccessRole::Button, "Fit page or width", "pdf.fit", l.fit));
    c.push_back(node(AccessRole::Button, "Find in document", "pdf.search.open", l.find));
    c.push_back(toggle("Page thumbnails", "pdf.toggle-rail", l.thumbnails, in.rail_visible));
    c.push_back(toggle("Review sidebar", "pdf.toggle-sidebar", l.sidebar, in.sidebar_visible));
    // Tool ids count from 1 to match the shortcut digit, and access_id_tool subtracts one to get
    // the Tool back; the third tool gets kToolIdPrefix followed by 3.
    for (std::size_t i = 0; i < kToolCount; ++i) {
        AccessNode tool = radio(std::string(kToolNames[i]), fmt::format("{}{}", kToolIdPrefix, i + 1),
                                l.tools[i], tool_index(in.tool) == i);
        tool.description = fmt::format("Annotation tool; shortcut {}", i + 1);
        c.push_back(std::move(tool));
    }
    // Colour swatches are listed only while the tool uses a colour; index i is both the colour's
    // enum value and the value compared with in.color, and without swatch rectangles each swatch
    // gets an empty one.
    if (tool_uses_color(in.tool))
        for (std::size_t i = 0; i < kColorCount; ++i) {
            const auto color = static_cast<document::AnnoColor>(i);
            c.push_back(radio(fmt::format("{} annotation colour", document::anno_color_label(color)),
                              fmt::format("{}{}", kSwatchIdPrefix, document::anno_color_name(color)),
                              l.swatches ? (*l.swatches)[i] : Rect{}, in.color == i));
        }
    return node(AccessRole::Toolbar, "Document tools", "pdf.toolbar", l.band).with_children(std::move(c));
}

// The field shows a bullet per character, as on screen: the password itself
// never leaves the application through the tree.
AccessNode password_node(const AccessPassword& password) {
    AccessNode field = node(AccessRole::TextField, std::string(kPasswordPlaceholder),
                            std::string(kPasswordAccessId), password.field);
    // A length of 4 gives four bullets; only the length is read.
    std::string bullets;
    for (std::size_t i = 0; i < password.length; ++i) bullets += "\u2022";
    field.text = std::move(bullets);
    field.masked = true;
    // A wrong attempt is reported through value, leaving the masked text unchanged.
    if (password.wrong) field.value = std::string(kWrongPassword);
    field.description = std::string(kPasswordPromptHint);
    return field;
}

// Shown while no document is loaded: a loading line while opening, else the Open PDF button; a
// load error and a password field may be added in either case.
AccessNode empty_state_node(const AccessInput& in) {
    std::vector<AccessNode> c;
    c.push_back(node(AccessRole::Heading, in.opening ? "Opening PDF" : "Open a PDF", "pdf.empty.heading"));
    if (in.opening)
        c.push_back(node(AccessRole::Text, "Opening PDF", "pdf.empty.loading"));
    else
        c.push_back(node(AccessRole::Button, "Open PDF", "pdf.open", in.open_button.value_or(Rect{})));
    if (in.load_error) c.push_back(node(AccessRole::Text, *in.load_error, "pdf.empty.error"));
    if (in.password) c.push_back(password_node(*in.password));
    return node(AccessRole::Group, std::string(kAccessAppLabel), {}, in.document).with_children(std::move(c));
}

AccessNode document_node(const AccessInput& in) {
    AccessNode doc = node(AccessRole::Document, "PDF document", {}, in.document);
    // value carries the position, such as "Page 3 of 12", and text carries the zoom label.
    doc.value = fmt::format("Page {} of {}", in.current_page, in.page_count);
    doc.description = std::string(kDocumentDescription);
    doc.text = "Zoom " + zoom_percent_label(in.zoom);
    return doc;
}

AccessNode pages_node(const AccessInput& in, const std::vector<AccessThumb>& thumbs) {
    std::vector<AccessNode> items;
    for (const AccessThumb& thumb : thumbs) {
        // page_access_id names a thumbnail by its entry id when it has one, else by its page
        // number.
        AccessNode item = node(AccessRole::ListItem, fmt::format("Page {}", thumb.page),
                               page_access_id(thumb.entry_id, thumb.page), thumb.rect);
        item.description = thumb.has_marks ? "Contains review markup" : "No review markup";
        item.selected = thumb.page == in.current_page;
        items.push_back(std::move(item));
    }
    return node(AccessRole::List, "Pages", "pdf.pages", in.rail).with_children(std::move(items));
}

AccessNode search_node(const AccessSearch& search) {
    std::vector<AccessNode> c;
    AccessNode field = node(AccessRole::TextField, "Search PDF", "pdf.search.input", search.field);
    field.text = search.query;
    c.push_back(std::move(field));
    c.push_back(toggle("Whole words", "pdf.search.whole-word", search.whole_word_toggle, search.whole_word));
    c.push_back(
        toggle("Match case", "pdf.search.case-sensitive", search.match_case_toggle, search.match_case));
    // The count is the number of entries in hit_pages, and each entry becomes one numbered result
    // below.
    c.push_back(
        node(AccessRole::Text, fmt::format("{} matches", search.hit_pages.size()), "pdf.search.count"));
    std::vector<AccessNode> hits;
    for (std::size_t i = 0; i < search.hit_pages.size(); ++i) {
        AccessNode hit =
            node(AccessRole::ListItem, fmt::format("Match {} on page {}", i + 1, search.hit_pages[i]),
                 fmt::format("{}{}", kMatchIdPrefix, i + 1));
        hit.selected = i == search.current;
        hits.push_back(std::move(hit));
    }
    c.push_back(
        node(AccessRole::List, "Search results", "pdf.search.results").with_children(std::move(hits)));
    return node(AccessRole::Group, "Find in document", {}, search.bar).with_children(std::move(c));
}

AccessNode signature_pad_node(const AccessInput& in) {
    // Without a sidebar there are no targets, so every pad control and the pad group get empty
    // rectangles.
    const std::span<const SidebarTarget> targets =
        in.sidebar ? in.sidebar->targets : std::span<const SidebarTarget>{};
    std::vector<AccessNode> c;
    AccessNode name =
        node(AccessRole::TextField, "Signer name", "pdf.signer", target_rect(targets, Kind::SignerName));
    name.text = in.signer;
    c.push_back(std::move(name));
    // Pad-mode targets are numbered 0 for typing and 1 for drawing.
    c.push_back(radio("Type signature", "pdf.signature-mode:type", target_numbered(targets, Kind::PadMode, 0),
                      in.pad_mode == SignatureMode::Typed));
    c.push_back(radio("Draw signature", "pdf.signature-mode:draw", target_numbered(targets, Kind::PadMode, 1),
                      in.pad_mode == SignatureMode::Drawn));
    c.push_back(node(AccessRole::Button, "Use signature on page", "pdf.signature.use",
                     target_rect(targets, Kind::ChooseSign)));
    return node(AccessRole::Group, "Signature pad", {}, bounds_of(c)).with_children(std::move(c));
}

// Search and the signature pad are added whether or not a document is loaded; in the loaded branch
// a password prompt becomes its own group, sized to the field.
AccessNode content_node(const AccessInput& in) {
    std::vector<AccessNode> c;
    if (!in.loaded) {
        c.push_back(empty_state_node(in));
    } else {
        c.push_back(document_node(in));
        if (in.thumbs) c.push_back(pages_node(in, *in.thumbs));
        if (in.password) {
            AccessNode field = password_node(*in.password);
            const Rect rect = field.rect;
            c.push_back(node(AccessRole::Group, std::string(kPasswordPromptTitle), {}, rect)
                            .with_children({std::move(field)}));
        }
    }
    if (in.search) c.push_back(search_node(*in.search));
    // The pad is present only while the Sign tool is active.
    if (in.tool == Tool::Sign) c.push_back(signature_pad_node(in));
    return node(AccessRole::Group, "Document", "pdf.content", in.document).with_children(std::move(c));
}

// All ids of a comment share one prefix plus the comment id, followed by .open, .edit, .reply,
// .resolve or .delete, which access_id_item_action splits at the last dot.
AccessNode comment_node(const AccessSidebar& s, const document::Comment& comment) {
    const std::string prefix = fmt::format("{}{}", kCommentIdPrefix, comment.id);
    AccessNode entry = node(AccessRole::ListItem, comment.body.empty() ? "Empty comment" : comment.body,
                            prefix + ".open", target_with_id(s.targets, Kind::Thread, comment.id));
    entry.description =
        fmt::format("{} on page {}; {} replies", comment.author, comment.page, comment.replies.size());
    // Selected only when the comment has an annotation and it equals the selected one; both being
    // absent does not count.
    entry.selected = comment.anno && s.selected_annotation && *comment.anno == *s.selected_annotation;
    std::vector<AccessNode> actions;
    actions.push_back(node(AccessRole::Button, "Edit comment", prefix + ".edit",
                           target_with_id(s.targets, Kind::EditBody, comment.id)));
    actions.push_back(node(AccessRole::Button, "Reply", prefix + ".reply",
                           target_with_id(s.targets, Kind::Reply, comment.id)));
    // The label follows the resolved state, but the id stays ".resolve" either way.
    actions.push_back(node(AccessRole::Button, comment.resolved ? "Reopen comment" : "Resolve comment",
                           prefix + ".resolve", target_with_id(s.targets, Kind::ToggleResolved, comment.id)));
    actions.push_back(node(AccessRole::Button, "Delete comment", prefix + ".delete",
                           target_with_id(s.targets, Kind::DeleteComment, comment.id)));
    return std::move(entry).with_children(std::move(actions));
}

AccessNode outline_node(const AccessSidebar& s, std::size_t index, std::uint32_t current_page) {
    const engine::OutlineEntry& entry = s.outline[index];
    // Outline rows are found among Page targets by row index, not by page number.
    const Rect rect =
        target_matching(s.targets, Kind::Page, [&](const SidebarTarget& t) { return t.row == index; });
    AccessNode n = node(AccessRole::ListItem, fmt::format("Bookmark — {}", entry.title),
                        fmt::format("{}{}", kOutlineIdPrefix, index), rect);
    n.value = fmt::format("Contents · page {}", entry.page);
    // Every bookmark on the current page is marked selected, so several can be selected at once.
    n.selected = entry.page == current_page;
    return n;
}

AccessNode signature_node(const AccessSidebar& s, std::size_t index) {
    const document::Signature& signature = s.signatures[index];
    const std::string prefix = fmt::format("{}{}", kSignatureIdPrefix, signature.id);
    AccessNode entry = node(AccessRole::ListItem, fmt::format("Signature by {}", signature.signer),
                            prefix + ".open", target_numbered(s.targets, Kind::PlacedSignature, index));
    entry.description = fmt::format("Signed {} on page {}", signature.date, signature.page);
    entry.selected = s.selected_signature && *s.selected_signature == signature.id;
    AccessNode remove = node(AccessRole::Button, "Delete signature", prefix + ".delete",
                             target_with_id(s.targets, Kind::DeleteSignature, signature.id));
    return std::move(entry).with_children({std::move(remove)});
}

AccessNode sidebar_node(const AccessSidebar& s, std::uint32_t current_page) {
    std::vector<AccessNode> tabs;
    for (std::size_t i = 0; i < kSidebarTabCount; ++i) {
        AccessNode tab =
            node(AccessRole::Tab, std::string(kTabLabels[i]), fmt::format("{}{}", kTabIdPrefix, kTabKeys[i]),
                 target_numbered(s.targets, Kind::Tab, i));
        // A tab is selected when the sidebar's current tab has its index.
        tab.selected = static_cast<std::size_t>(s.tab) == i;
        tabs.push_back(std::move(tab));
    }
    std::vector<AccessNode> c;
    const Rect tabs_rect = bounds_of(tabs);
    c.push_back(node(AccessRole::TabList, "Review panels", {}, tabs_rect).with_children(std::move(tabs)));
    // Only the active tab's items are listed; the other tabs contribute just their tab node.
    switch (s.tab) {
        case SidebarTab::Comments:
            for (const document::Comment& comment : s.comments) c.push_back(comment_node(s, comment));
            break;
        case SidebarTab::Contents:
            for (std::size_t i = 0; i < s.outline.size(); ++i) c.push_back(outline_node(s, i, current_page));
            break;
        case SidebarTab::Signatures:
            for (std::size_t i = 0; i < s.signatures.size(); ++i) c.push_back(signature_node(s, i));
            break;
    }
    return node(AccessRole::Group, "Review sidebar", {}, s.rect).with_children(std::move(c));
}

// The text after `prefix`, if `id` starts with it.
std::optional<std::string_view> after(std::string_view id, std::string_view prefix) {
    if (!id.starts_with(prefix)) return std::nullopt;
    return id.substr(prefix.size());
}

}  // namespace

AccessNode build_access_tree(const AccessInput& in) {
    std::vector<AccessNode> c;
    c.push_back(toolbar_node(in));
    c.push_back(content_node(in));
    if (in.sidebar) c.push_back(sidebar_node(*in.sidebar, in.current_page));
    for (const AccessNode& menu : in.menus) c.push_back(menu);
    // Menus are copied in as given, after the sidebar, and the application node takes the window's
    // rectangle.
    return node(AccessRole::Application, std::string(kAccessAppLabel), {}, in.window)
        .with_children(std::move(c));
}

// An empty entry_id falls back to the page number, so page 7 gives kPageIdPrefix followed by
// "page-7". Otherwise the entry id alone is used and the page is ignored.
std::string page_access_id(std::string_view entry_id, std::uint32_t page) {
    if (entry_id.empty()) return fmt::format("{}page-{}", kPageIdPrefix, page);
    return fmt::format("{}{}", kPageIdPrefix, entry_id);
}

// The whole rest must be decimal digits, because from_chars has to consume all of it. So "x12",
// "12a", an empty rest and a value too large for uint64 all give nullopt. Example: prefix "p."
// with "p.42" gives 42.
std::optional<std::uint64_t> access_id_number(std::string_view id, std::string_view prefix) {
    const auto digits = after(id, prefix);
    if (!digits || digits->empty()) return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(digits->data(), digits->data() + digits->size(), number);
    if (ec != std::errc{} || end != digits->data() + digits->size()) return std::nullopt;
    return number;
}

std::optional<Tool> access_id_tool(std::string_view id) {
    const auto n = access_id_number(id, kToolIdPrefix);
    // Only 1 to kToolCount map back; 0 and anything larger are rejected before the shift to a
    // zero-based Tool.
    if (!n || *n < 1 || *n > kToolCount) return std::nullopt;
    return static_cast<Tool>(*n - 1);
}

std::optional<std::size_t> access_id_swatch(std::string_view id) {
    const auto name = after(id, kSwatchIdPrefix);
    if (!name) return std::nullopt;
    // The position of the matching name is returned, so swatch indices follow the order of
    // kAnnoColorNames.
    for (std::size_t i = 0; i < document::kAnnoColorNames.size(); ++i)
        if (document::kAnnoColorNames[i] == *name) return i;
    return std::nullopt;
}

std::optional<SidebarTab> access_id_tab(std::string_view id) {
    const auto key = after(id, kTabIdPrefix);
    if (!key) return std::nullopt;
    for (std::size_t i = 0; i < kTabKeys.size(); ++i)
        if (kTabKeys[i] == *key) return static_cast<SidebarTab>(i);
    return std::nullopt;
}

std::optional<SignatureMode> access_id_signature_mode(std::string_view id) {
    const auto mode = after(id, kSignatureModeIdPrefix);
    // An id without the prefix leaves `mode` empty, which equals neither string, so it falls
    // through to nullopt.
    if (mode == "type") return SignatureMode::Typed;
    if (mode == "draw") return SignatureMode::Drawn;
    return std::nullopt;
}

std::optional<AccessItemAction> access_id_item_action(std::string_view id, std::string_view prefix) {
    const auto rest = after(id, prefix);
    if (!rest) return std::nullopt;
    // Splitting at the last dot lets the item id itself hold dots: "a.b.edit" gives item "a.b" and
    // action "edit". A rest with no dot, or with a dot first, is rejected.
    const auto dot = rest->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return AccessItemAction{std::string(rest->substr(0, dot)), std::string(rest->substr(dot + 1))};
}

}  // namespace pdf_viewer::ui
