/*
 * Checks the accessibility tree that build_access_tree produces from an input describing the
 * window. The tests cover the empty state, the toolbar, a loaded document with thumbnails and
 * search, the sidebar tabs, and the parsing of node ids back into tabs, tools, swatches and item
 * actions. Helpers find nodes by label among direct children or by id anywhere under a root. On a
 * miss they record a failure and return a static empty node, so the test goes on and later checks
 * fail instead of crashing. Most trees get a toolbar laid out on a fixed 1280-wide bar at scale 1.
 */
#include "ui/access_tree.h"

#include <gtest/gtest.h>

namespace pdf_viewer::ui {
namespace {

using kesa_ui::AccessNode;
using kesa_ui::AccessRole;

// Only direct children are searched, and the first one with a matching label wins.
const AccessNode& child(const AccessNode& parent, std::string_view label) {
    for (const AccessNode& c : parent.children)
        if (c.label == label) return c;
    ADD_FAILURE() << "no child \"" << label << "\" under \"" << parent.label << "\"";
    // A function-local static gives a reference that outlives the call; a local would dangle once
    // the function returns.
    static const AccessNode kNone;
    return kNone;
}

// Reaches nodes at any depth, for example pdf.swatch:blue inside the toolbar, through
// find_access_node.
const AccessNode& by_id(const AccessNode& root, std::string_view id) {
    if (const AccessNode* node = kesa_ui::find_access_node(root, id)) return *node;
    ADD_FAILURE() << "no node " << id;
    static const AccessNode kNone;
    return kNone;
}

// Labels of the direct children in order; tests compare whole lists, so both order and count
// matter.
std::vector<std::string> labels(const AccessNode& node) {
    std::vector<std::string> out;
    for (const AccessNode& c : node.children) out.push_back(c.label);
    return out;
}

// Only the active tool varies; the bar is 1280 wide from the top left with an inset of 12.
ToolbarLayout toolbar(Tool tool) {
    return layout_toolbar({.x0 = 0, .x1 = 1280, .y0 = 0, .inset = 12, .ui_scale = 1.0, .tool = tool});
}

TEST(AccessTree, EmptyStateFollowsTheOpenAndItsError) {
    struct Case {
        const char* name;
        bool opening;
        std::optional<std::string> error;
        std::vector<std::string> nodes;  // labels in order
        // The only member with a default, so cases without a password leave it empty.
        std::optional<AccessPassword> password{};
    };
    // Opening replaces the button with loading text, an error adds a third node, and a password
    // field adds a fourth.
    const Case cases[] = {
        {"no document", false, std::nullopt, {"Open a PDF", "Open PDF"}},
        {"opening", true, std::nullopt, {"Opening PDF", "Opening PDF"}},
        {"open failed",
         false,
         "Could not open a.pdf: not a PDF",
         {"Open a PDF", "Open PDF", "Could not open a.pdf: not a PDF"}},
        {"asks for a password",
         false,
         "Could not open a.pdf: wrong password",
         {"Open a PDF", "Open PDF", "Could not open a.pdf: wrong password", "Password"},
         AccessPassword{.length = 3, .wrong = true, .field = {540, 480, 740, 512}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolbarLayout bar = toolbar(Tool::Select);
        const AccessNode root = build_access_tree({.toolbar = &bar,
                                                   .document = {0, 56, 1280, 800},
                                                   .opening = c.opening,
                                                   .load_error = c.error,
                                                   .open_button = kesa_ui::Rect{560, 420, 720, 460},
                                                   .password = c.password});
        EXPECT_EQ(root.label, "PDF Viewer");
        const AccessNode& content = by_id(root, "pdf.content");
        EXPECT_EQ(content.label, "Document");
        // With no document loaded, the content holds exactly one node, the empty-state group.
        ASSERT_EQ(content.children.size(), 1u);
        const AccessNode& empty = content.children[0];
        EXPECT_EQ(empty.label, "PDF Viewer");
        EXPECT_EQ(labels(empty), c.nodes);
        EXPECT_EQ(empty.children.at(0).id, "pdf.empty.heading");
        EXPECT_EQ(empty.children.at(0).role, AccessRole::Heading);
        const AccessNode& second = empty.children.at(1);
        // The second node is loading text while opening and the Open PDF button otherwise; only
        // the button carries the open_button rect.
        EXPECT_EQ(second.id, c.opening ? "pdf.empty.loading" : "pdf.open");
        EXPECT_EQ(second.role, c.opening ? AccessRole::Text : AccessRole::Button);
        if (!c.opening) {
            EXPECT_EQ(second.rect, (kesa_ui::Rect{560, 420, 720, 460}));
        }
        // The error node exists exactly when load_error is set.
        EXPECT_EQ(kesa_ui::find_access_node(root, "pdf.empty.error") != nullptr, c.error.has_value());
        const AccessNode* password = kesa_ui::find_access_node(root, "pdf.password");
        ASSERT_EQ(password != nullptr, c.password.has_value());
        if (password) {
            // A bullet per character typed, never the password.
            EXPECT_EQ(password->role, AccessRole::TextField);
            EXPECT_TRUE(password->masked);
            // Three bullets for length 3; value reads Wrong password because wrong is true.
            EXPECT_EQ(password->text, "\u2022\u2022\u2022");
            EXPECT_EQ(password->value, "Wrong password");
            EXPECT_EQ(password->rect, c.password->field);
        }
    }
}

TEST(AccessTree, ToolbarHasItsButtonsToolsAndTheSwatchesOfMarkingTools) {
    // Each of the five tools in turn. The button list is the same for all of them, and swatches
    // are added only for tools that use colour.
    for (Tool tool : {Tool::Select, Tool::Highlight, Tool::Draw, Tool::Note, Tool::Sign}) {
        SCOPED_TRACE(std::string(tool_name(tool)));
        const ToolbarLayout bar = toolbar(tool);
        // Colour index 3 is the fourth swatch, which in the order Yellow, Green, Pink, Blue,
        // Purple is blue.
        const AccessNode root =
            build_access_tree({.toolbar = &bar, .tool = tool, .color = 3, .rail_visible = true});
        const AccessNode& tools = by_id(root, "pdf.toolbar");
        EXPECT_EQ(tools.label, "Document tools");
        std::vector<std::string> expected = {"Open PDF",
                                             "Save annotated PDF",
                                             "Previous page",
                                             "Next page",
                                             "Zoom out",
                                             "Zoom in",
                                             "Fit page or width",
                                             "Find in document",
                                             "Page thumbnails",
                                             "Review sidebar",
                                             "Select",
                                             "Highlight",
                                             "Draw",
                                             "Note",
                                             "Sign"};
        if (tool_uses_color(tool))
            for (const char* colour : {"Yellow", "Green", "Pink", "Blue", "Purple"})
                expected.push_back(std::string(colour) + " annotation colour");
        EXPECT_EQ(labels(tools), expected);
        EXPECT_EQ(by_id(root, "pdf.toggle-rail").checked, true);
        EXPECT_EQ(by_id(root, "pdf.toggle-sidebar").checked, false);
        // Tool ids count from 1: pdf.tool:2 is the second tool button, and its rect is
        // bar.tools[1].
        const AccessNode& second = by_id(root, "pdf.tool:2");
        EXPECT_EQ(second.description, "Annotation tool; shortcut 2");
        EXPECT_EQ(second.rect, bar.tools[1]);
        // tool_index is zero-based, so adding one gives the id of the active tool, which must be
        // the checked one.
        EXPECT_EQ(by_id(root, "pdf.tool:" + std::to_string(tool_index(tool) + 1)).checked, true);
        if (tool_uses_color(tool)) {
            EXPECT_EQ(by_id(root, "pdf.swatch:blue").checked, true);
            EXPECT_EQ(by_id(root, "pdf.swatch:yellow").checked, false);
        }
        // The Sign tool brings the signature pad into the content.
        const AccessNode* signer = kesa_ui::find_access_node(root, "pdf.signer");
        EXPECT_EQ(signer != nullptr, tool == Tool::Sign);
    }
}

TEST(AccessTree, DocumentListsItsThumbnailsAndTheSearchBar) {
    const ToolbarLayout bar = toolbar(Tool::Select);
    // A zoom of 1.125 is shown rounded as Zoom 113%.
    AccessInput in{.toolbar = &bar, .loaded = true, .current_page = 2, .page_count = 3, .zoom = 1.125};
    // The third thumbnail has an empty id, so its node id falls back to page-3 from its page
    // number. Only the first is flagged as holding markup, and the second is selected because
    // current_page is 2.
    in.thumbs = std::vector<AccessThumb>{{"source-1", 1, {8, 90, 130, 250}, true},
                                         {"import-abc", 2, {8, 270, 130, 430}, false},
                                         {"", 3, {8, 450, 130, 610}, false}};
    // current is zero-based: 1 selects the second hit, pdf.match:2, which is the one on page 3.
    in.search = AccessSearch{.query = "relay", .match_case = true, .hit_pages = {1, 3}, .current = 1};
    const AccessNode root = build_access_tree(in);

    const AccessNode& doc = child(by_id(root, "pdf.content"), "PDF document");
    EXPECT_EQ(doc.role, AccessRole::Document);
    EXPECT_EQ(doc.value, "Page 2 of 3");
    EXPECT_EQ(doc.text, "Zoom 113%");
    EXPECT_EQ(doc.description, "PDF page canvas. Arrow keys scroll; Page Up and Page Down change pages.");
    EXPECT_EQ(kesa_ui::find_access_node(root, "pdf.empty.heading"), nullptr);

    const AccessNode& pages = by_id(root, "pdf.pages");
    EXPECT_EQ(pages.label, "Pages");
    ASSERT_EQ(pages.children.size(), 3u);
    const char* ids[] = {"pdf.page:source-1", "pdf.page:import-abc", "pdf.page:page-3"};
    for (std::size_t i = 0; i < 3; ++i) {
        const AccessNode& item = pages.children[i];
        EXPECT_EQ(item.label, "Page " + std::to_string(i + 1));
        EXPECT_EQ(item.id, ids[i]);
        EXPECT_EQ(item.description, i == 0 ? "Contains review markup" : "No review markup");
        EXPECT_EQ(item.selected, i == 1);
    }

    const AccessNode& search = child(by_id(root, "pdf.content"), "Find in document");
    EXPECT_EQ(labels(search), (std::vector<std::string>{"Search PDF", "Whole words", "Match case",
                                                        "2 matches", "Search results"}));
    EXPECT_EQ(by_id(search, "pdf.search.input").text, "relay");
    EXPECT_EQ(by_id(search, "pdf.search.whole-word").checked, false);
    EXPECT_EQ(by_id(search, "pdf.search.case-sensitive").checked, true);
    EXPECT_EQ(by_id(search, "pdf.search.count").label, "2 matches");
    EXPECT_EQ(labels(by_id(search, "pdf.search.results")),
              (std::vector<std::string>{"Match 1 on page 1", "Match 2 on page 3"}));
    EXPECT_TRUE(by_id(search, "pdf.match:2").selected);

    // A query with no hits still gets a count node, which reads 0 matches.
    in.search = AccessSearch{.query = "zebra"};
    EXPECT_EQ(by_id(build_access_tree(in), "pdf.search.count").label, "0 matches");
}

TEST(AccessTree, SidebarShowsTheSelectedTabsEntriesWithTheirActions) {
    // Comment c1 is on page 2, has one reply and is tied to annotation a1, which is selected; c2
    // is resolved and has an empty body.
    std::vector<document::Comment> comments(2);
    comments[0].id = "c1";
    comments[0].page = 2;
    comments[0].author = "Ada";
    comments[0].body = "Check this";
    comments[0].replies = {{"r", "Bo", "Done"}};
    comments[0].anno = "a1";
    comments[1].id = "c2";
    comments[1].author = "Bo";
    comments[1].resolved = true;
    std::vector<document::Signature> signatures(1);
    signatures[0].id = "s1";
    signatures[0].page = 3;
    signatures[0].signer = "Ada";
    signatures[0].date = "2025-01-02";
    const std::vector<engine::OutlineEntry> outline = {{"Intro", 1, 0}, {"Method", 2, 1}};
    // Only the listed targets give rects. The Contents tab and outline entry Method get theirs
    // from here, while pdf.outline:0 has none and shows an empty Rect.
    const std::vector<SidebarTarget> targets = {{SidebarTargetKind::Tab, 1, {}, {900, 60, 1000, 98}},
                                                {SidebarTargetKind::Page, 2, {}, {900, 140, 1270, 170}, 1}};
    const std::string selected = "a1";
    AccessSidebar sidebar{.rect = {896, 56, 1280, 800},
                          .targets = targets,
                          .outline = outline,
                          .comments = comments,
                          .signatures = signatures,
                          .selected_annotation = &selected};
    // Each call writes sidebar.tab into the shared sidebar before building, so the trees differ
    // only in the selected tab.
    auto tree = [&](SidebarTab tab) {
        sidebar.tab = tab;
        return build_access_tree({.loaded = true, .current_page = 2, .page_count = 3, .sidebar = sidebar});
    };

    const AccessNode on_comments = tree(SidebarTab::Comments);
    const AccessNode& panel = child(on_comments, "Review sidebar");
    EXPECT_EQ(labels(child(panel, "Review panels")),
              (std::vector<std::string>{"Comments", "Contents", "Signatures"}));
    EXPECT_TRUE(by_id(panel, "pdf.tab:comments").selected);
    EXPECT_EQ(by_id(panel, "pdf.tab:contents").rect, (kesa_ui::Rect{900, 60, 1000, 98}));
    const AccessNode& first = by_id(panel, "pdf.comment:c1.open");
    EXPECT_EQ(first.label, "Check this");
    // The reply count is written with a plain number and the word replies, even when there is only
    // one.
    EXPECT_EQ(first.description, "Ada on page 2; 1 replies");
    // Selected because its anno a1 equals selected_annotation.
    EXPECT_TRUE(first.selected);
    EXPECT_EQ(labels(first),
              (std::vector<std::string>{"Edit comment", "Reply", "Resolve comment", "Delete comment"}));
    EXPECT_EQ(by_id(panel, "pdf.comment:c2.open").label, "Empty comment");
    EXPECT_EQ(by_id(panel, "pdf.comment:c2.resolve").label, "Reopen comment");
    // Outline entries appear only while the Contents tab is selected.
    EXPECT_EQ(kesa_ui::find_access_node(panel, "pdf.outline:0"), nullptr);

    const AccessNode on_contents = tree(SidebarTab::Contents);
    const AccessNode& method = by_id(on_contents, "pdf.outline:1");
    EXPECT_EQ(method.label, "Bookmark — Method");
    EXPECT_EQ(method.value, "Contents · page 2");
    EXPECT_TRUE(method.selected);
    EXPECT_EQ(method.rect, (kesa_ui::Rect{900, 140, 1270, 170}));
    EXPECT_EQ(by_id(on_contents, "pdf.outline:0").rect, kesa_ui::Rect{});  // scrolled out of view

    const AccessNode on_signatures = tree(SidebarTab::Signatures);
    const AccessNode& signature = by_id(on_signatures, "pdf.signature:s1.open");
    EXPECT_EQ(signature.label, "Signature by Ada");
    EXPECT_EQ(signature.description, "Signed 2025-01-02 on page 3");
    EXPECT_EQ(labels(signature), std::vector<std::string>{"Delete signature"});
    EXPECT_EQ(by_id(signature, "pdf.signature:s1.delete").role, AccessRole::Button);
}

// The parsers accept only the exact lowercase forms the tree writes. Case changes, trailing spaces
// and a wrong prefix all give nullopt.
TEST(AccessTree, IdentifiersReadBackOnlyInTheirOwnForms) {
    EXPECT_EQ(access_id_tab("pdf.tab:contents"), SidebarTab::Contents);
    EXPECT_EQ(access_id_tab("pdf.tab:signatures"), SidebarTab::Signatures);
    for (const char* id :
         {"pdf.tab:notes", "pdf.tab:", "pdf.tab:Comments", "pdf.tab:comments ", "pdf.tabs:comments"})
        EXPECT_EQ(access_id_tab(id), std::nullopt) << id;
    EXPECT_EQ(access_id_tool("pdf.tool:2"), Tool::Highlight);
    EXPECT_EQ(access_id_tool("pdf.tool:5"), Tool::Sign);
    // Tool numbers run from 1 to 5; 0, 6, an empty number, trailing letters and negatives are
    // refused.
    for (const char* id : {"pdf.tool:0", "pdf.tool:6", "pdf.tool:", "pdf.tool:2a", "pdf.tool:-1"})
        EXPECT_EQ(access_id_tool(id), std::nullopt) << id;
    // Swatch names map to their zero-based index, so purple is 4.
    EXPECT_EQ(access_id_swatch("pdf.swatch:purple"), 4u);
    EXPECT_EQ(access_id_swatch("pdf.swatch:Purple"), std::nullopt);
    // The id uses draw while the enum value is Drawn, and the longer form drawn is not accepted.
    EXPECT_EQ(access_id_signature_mode("pdf.signature-mode:draw"), SignatureMode::Drawn);
    EXPECT_EQ(access_id_signature_mode("pdf.signature-mode:drawn"), std::nullopt);
    // The verb is taken after the last dot, so item ids may contain dots themselves; an empty item
    // or a missing verb gives nullopt.
    const auto resolve = access_id_item_action("pdf.comment:3f2a.b.resolve", kCommentIdPrefix);
    ASSERT_TRUE(resolve.has_value());
    EXPECT_EQ(resolve->item, "3f2a.b");
    EXPECT_EQ(resolve->verb, "resolve");
    EXPECT_EQ(access_id_item_action("pdf.comment:.open", kCommentIdPrefix), std::nullopt);
    EXPECT_EQ(access_id_item_action("pdf.comment:abc", kCommentIdPrefix), std::nullopt);
    // An empty page id falls back to page- followed by the page number.
    EXPECT_EQ(page_access_id("", 7), "pdf.page:page-7");
}

}  // namespace
}  // namespace pdf_viewer::ui
