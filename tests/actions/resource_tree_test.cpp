/*
 * Tests list_resources and resolve_resource, which turn a ViewSnapshot into a tree of addressed
 * resources that carry actions. snapshot() builds a plan of numbered pages. reviewed() adds an
 * outline item, a search, a note with a comment thread, a loose comment and a signature. The tests
 * check child order, labels and addresses, which actions each node offers and when they are
 * unavailable, and the typed actions that fixed actions encode, decoded back through
 * decode_action. They also check that addresses resolve, including escaped ids, and how a text
 * argument completes an encoded action.
 */
#include <regex>

#include <gtest/gtest.h>

#include "actions/addresses.h"
#include "actions/resource_tree.h"
#include "actions/typed_action_receiver.h"
#include "document/action_codec.h"

namespace pdf_viewer::actions {
namespace {

using kesa_actions::ActionArgs;
using kesa_actions::Resource;
namespace doc = pdf_viewer::document;

// Plan ids run source-1 to source-n, with source page i+1, so page n always has id source-n;
// current defaults to page 1.
ViewSnapshot snapshot(std::size_t pages, std::uint64_t current = 1) {
    ViewSnapshot s;
    s.doc = "rec";
    s.title = "Report";
    s.current_page = current;
    s.page_count = pages;
    for (std::size_t i = 0; i < pages; ++i) s.plan.push_back({"source-" + std::to_string(i + 1), i + 1, {}});
    s.author = "Ada";
    s.marker_color = "green";
    s.today = "2026-07-01";
    return s;
}

// Three pages, a bookmark, a search with two hits, a note with a comment and
// a reply, a comment of no annotation, and a signature.
ViewSnapshot reviewed() {
    ViewSnapshot s = snapshot(3, 2);
    s.outline = {{"Intro", 3, 0}};
    // The search's query and its normalised form "cat" appear in result addresses; its two hits
    // are on pages 1 and 3.
    s.search = {"Cat", "cat", true, false, {1, 3}};
    doc::Annotation note{"a1", 2, doc::NoteGeom{10, 20}, doc::AnnoColor::Pink, "Ada"};
    s.review.annotations = {note};
    // c1 hangs off annotation a1 and has one reply; its body's double space and newline collapse
    // in the label to single spaces. c2 has no annotation and is resolved.
    doc::Comment comment{"c1", 2, "Ada", "Look  at\nthis", {{"r1", "Bo", "Done"}}, "a1", 101, false};
    doc::Comment loose{"c2", 1, "Bo", "", {}, std::nullopt, 102, true};
    s.review.comments = {comment, loose};
    doc::Signature signature;
    signature.id = "s1";
    signature.page = 3;
    signature.signer = "Ada Lovelace";
    s.review.signatures = {signature};
    return s;
}

std::vector<std::string> action_ids(const Resource& r) {
    std::vector<std::string> ids;
    for (const auto& a : r.actions) ids.push_back(a.id());
    return ids;
}

// The typed action a fixed action of `r` encodes.
doc::PdfViewerAction typed_action_of(const Resource& r, std::string_view id) {
    const auto* action = r.find_action(id);
    EXPECT_NE(action, nullptr) << id;
    if (!action) return {};
    // Encoding with no arguments gives the action's fixed operation; its payload is decoded back
    // into the variant, so tests compare whole typed actions.
    auto op = action->encode({});
    EXPECT_TRUE(op);
    EXPECT_EQ(op->type, kTypedActionType);
    auto decoded = doc::decode_action(op->payload.dump());
    EXPECT_TRUE(decoded) << op->payload.dump();
    return decoded ? *decoded : doc::PdfViewerAction{};
}

// The typed action of type T an encoded operation holds.
template <class T>
T decoded(const base::Result<kesa_actions::Operation>& op) {
    EXPECT_TRUE(op);
    if (!op) return {};
    // Decodes the payload as a string so the same codec as the receiver reads it; on failure a
    // default T is returned after recording the failure.
    auto action = doc::decode_action(op->payload.dump());
    EXPECT_TRUE(action && std::holds_alternative<T>(*action)) << op->payload.dump();
    return action && std::holds_alternative<T>(*action) ? std::get<T>(*action) : T{};
}

TEST(ResourceTree, DocumentHoldsPagesOutlineSearchAnnotationsAndSignaturesInOrder) {
    const Resource tree = list_resources(reviewed());
    EXPECT_EQ(tree.kind, "pdf.document");
    EXPECT_EQ(tree.address, "pdf.document:rec");
    EXPECT_EQ(tree.label, "Report");
    std::vector<std::pair<std::string, std::string>> children;
    for (const Resource& c : tree.children) children.emplace_back(c.kind, c.label);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"pdf.page", "Page 1"},         {"pdf.page", "Page 2"},
        {"pdf.page", "Page 3"},         {"pdf.outline-item", "Intro"},
        {"pdf.search", "Find results for “Cat”"}, {"pdf.annotation", "Note · p.2"},
        {"pdf.signature", "Signature by Ada Lovelace · p.3"}};
    EXPECT_EQ(children, expected);

    // Index 4 comes after the three pages and the outline item; index 5 is the note and index 6
    // the signature.
    const Resource& search = tree.children[4];
    ASSERT_EQ(search.children.size(), 2u);
    EXPECT_EQ(search.children[1].label, "Match 2 · page 3");
    // A result address joins the document, the normalised query, the hit's index and its page: the
    // second hit, index 1, on page 3, gives ":cat:1:3", while the label counts from 1.
    EXPECT_EQ(search.children[1].address, "pdf.search-result:rec:cat:1:3");
    const Resource& note = tree.children[5];
    ASSERT_EQ(note.children.size(), 1u);  // the comment without a note is not under it
    EXPECT_EQ(note.children[0].label, "Comment — Look at this");
    ASSERT_EQ(note.children[0].children.size(), 1u);
    EXPECT_EQ(note.children[0].children[0].address, "pdf.reply:c1:r1");
    EXPECT_EQ(note.children[0].children[0].label, "Reply — Done");

    // The document's actions in the order they are listed; the note and signature creators come
    // last.
    EXPECT_EQ(action_ids(tree),
              (std::vector<std::string>{"previous-page", "next-page", "zoom-in", "zoom-out", "fit-page", "fit-width",
                                        "toggle-sidebar", "toggle-pages", "find", "open", "save-as", "add-note",
                                        "add-typed-signature"}));
    std::vector<std::string> destructive;
    for (const auto& a : tree.actions) {
        if (a.is_destructive()) destructive.push_back(a.id());
        // Every view change but the file operations carries a contract; only fits are standing modes.
        const bool view = a.fixed_operation() && a.fixed_operation()->type == "pdf_viewer.operation";
        if (view) {
            ASSERT_TRUE(a.contract()) << a.id();
            EXPECT_EQ(a.contract()->one_shot, a.id() != "fit-page" && a.id() != "fit-width") << a.id();
        } else {
            EXPECT_FALSE(a.contract()) << a.id();
        }
    }
    // At document level only the two file operations are marked destructive.
    EXPECT_EQ(destructive, (std::vector<std::string>{"open", "save-as"}));
    EXPECT_EQ(tree.find_action("toggle-pages")->label(), "Toggle page thumbnails");
    // An operation without arguments has a bare string as its payload.
    EXPECT_EQ(tree.find_action("toggle-pages")->fixed_operation()->payload, "ToggleRail");
}

TEST(ResourceTree, PagingIsUnavailableAtEitherEnd) {
    struct Case {
        std::uint64_t current;
        std::size_t pages;
        bool previous, next;
    };
    // The first page lacks previous, the last lacks next, and a lone page lacks both.
    for (const Case c : {Case{1, 3, false, true}, Case{2, 3, true, true}, Case{3, 3, true, false},
                         Case{1, 1, false, false}}) {
        const Resource d = list_resources(snapshot(c.pages, c.current));
        const auto& previous = d.find_action("previous-page")->unavailability();
        const auto& next = d.find_action("next-page")->unavailability();
        // unavailability() is empty when the action can run, so !previous is true exactly when
        // paging back is allowed.
        EXPECT_EQ(!previous, c.previous) << c.current << "/" << c.pages;
        EXPECT_EQ(!next, c.next) << c.current << "/" << c.pages;
        if (previous) {
            EXPECT_EQ(*previous, (kesa_actions::Unavailable{"first_page", "Already at the first page"}));
        }
        if (next) {
            EXPECT_EQ(*next, (kesa_actions::Unavailable{"last_page", "Already at the last page"}));
        }
    }
}

TEST(ResourceTree, PageActionsFollowThePagesPlace) {
    const Resource one = list_resources(snapshot(1)).children[0];
    // A lone page offers no delete and no move.
    EXPECT_EQ(action_ids(one), (std::vector<std::string>{"open", "duplicate"}));

    const Resource tree = list_resources(snapshot(3));
    EXPECT_EQ(action_ids(tree.children[0]), (std::vector<std::string>{"open", "duplicate", "delete", "move-down"}));
    EXPECT_EQ(action_ids(tree.children[1]),
              (std::vector<std::string>{"open", "duplicate", "delete", "move-up", "move-down"}));
    EXPECT_EQ(action_ids(tree.children[2]), (std::vector<std::string>{"open", "duplicate", "delete", "move-up"}));
    EXPECT_TRUE(tree.children[2].find_action("delete")->is_destructive());

    // Page 2 moves to the front; page 3 goes after page 1; page 1 after page 2.
    EXPECT_EQ(typed_action_of(tree.children[1], "move-up"), doc::PdfViewerAction(doc::MovePagePlan{"source-2", {}}));
    EXPECT_EQ(typed_action_of(tree.children[2], "move-up"),
              doc::PdfViewerAction(doc::MovePagePlan{"source-3", "source-1"}));
    EXPECT_EQ(typed_action_of(tree.children[0], "move-down"),
              doc::PdfViewerAction(doc::MovePagePlan{"source-1", "source-2"}));

    // The duplicate names its source id and page number and gets a new id made of "page-" and a
    // version-4 UUID.
    const auto duplicate = std::get<doc::DuplicatePagePlan>(typed_action_of(tree.children[1], "duplicate"));
    EXPECT_EQ(duplicate.id, "source-2");
    EXPECT_EQ(duplicate.source_page, 2u);
    EXPECT_TRUE(std::regex_match(duplicate.new_id,
                                 std::regex("page-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << duplicate.new_id;
    // Opening a page encodes GoToPage with the page's 1-based number.
    EXPECT_EQ(tree.children[1].find_action("open")->fixed_operation()->payload.dump(), R"({"GoToPage":{"page":2}})");
}

TEST(ResourceTree, ResolvesEachKindOfAddress) {
    const ViewSnapshot s = reviewed();
    struct Case {
        std::string address;
        std::optional<std::string> label;  // none: resolves to nothing
        std::size_t children = 0;
    };
    // Each case gives an address, the label it resolves to or none, and its child count. The
    // document's 7 are three pages, the outline item, the search, the note and the signature. A
    // search itself, an outline index with a leading zero and an unknown kind do not resolve.
    const Case cases[] = {
        {"pdf.document:rec", "Report", 7},
        {"pdf.document:other", {}},
        {"pdf.page:rec:source-3", "Page 3"},
        {"pdf.page:rec:source-9", {}},
        {"pdf.page:other:source-1", {}},
        {"pdf.annotation:a1", "Note · p.2", 1},
        {"pdf.comment:c1", "Comment — Look at this", 1},
        {"pdf.comment:c2", "Comment"},  // no annotation, still addressable
        {"pdf.reply:c1:r1", "Reply — Done"},
        {"pdf.reply:c2:r1", {}},
        {"pdf.signature:s1", "Signature by Ada Lovelace · p.3"},
        {"pdf.outline:rec:0", "Intro"},
        {"pdf.outline:rec:00", {}},
        {"pdf.outline:rec:1", {}},
        {"pdf.outline:rec:", {}},
        {"pdf.search-result:rec:cat:1:3", "Match 2 · page 3"},
        {"pdf.search-result:rec:cat:1:2", {}},  // the hit is on another page
        {"pdf.search-result:rec:dog:0:1", {}},  // another search
        {"pdf.search:rec", {}},
        {"pdf.bookmark:rec:0", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto found = resolve_resource(s, c.address);
        ASSERT_EQ(found.has_value(), c.label.has_value()) << c.address;
        if (!found) continue;
        EXPECT_EQ(found->label, *c.label) << c.address;
        // The resolved resource carries the address it was looked up by.
        EXPECT_EQ(found->address, c.address);
        EXPECT_EQ(found->children.size(), c.children) << c.address;
    }
}

TEST(ResourceTree, EscapedIdsResolveThroughTheirOwnAddress) {
    ViewSnapshot s = snapshot(2);
    s.doc = "annotations:file:/tmp/a.pdf";
    s.plan[1].id = "import-x:1";
    // Colons inside a component are percent-encoded while slashes stay, so the separators between
    // components remain unambiguous and the escaped address still resolves to page 2.
    const std::string address = page_address(s.doc, "import-x:1");
    EXPECT_EQ(address, "pdf.page:annotations%3Afile%3A/tmp/a.pdf:import-x%3A1");
    const auto found = resolve_resource(s, address);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, "Page 2");
}

TEST(ResourceTree, ItemActionsEncodeTheirTypedActions) {
    const Resource tree = list_resources(reviewed());
    const Resource& note = tree.children[5];
    const Resource& comment = note.children[0];
    // A note offers open, change-color and delete; its comment adds edit, reply and
    // toggle-resolved.
    EXPECT_EQ(action_ids(note), (std::vector<std::string>{"open", "change-color", "delete"}));
    EXPECT_EQ(action_ids(comment), (std::vector<std::string>{"open", "edit", "reply", "toggle-resolved", "delete"}));
    // The label and the encoded flag follow the current state: unresolved c1 shows "Resolve" and
    // encodes true, while resolved c2 shows "Reopen" and encodes false.
    EXPECT_EQ(comment.find_action("toggle-resolved")->label(), "Resolve");
    EXPECT_EQ(typed_action_of(comment, "toggle-resolved"), doc::PdfViewerAction(doc::SetCommentResolved{"c1", true}));
    const auto loose = resolve_resource(reviewed(), "pdf.comment:c2");
    EXPECT_EQ(loose->find_action("toggle-resolved")->label(), "Reopen");
    EXPECT_EQ(typed_action_of(*loose, "toggle-resolved"), doc::PdfViewerAction(doc::SetCommentResolved{"c2", false}));
    EXPECT_EQ(typed_action_of(tree.children[6], "delete"), doc::PdfViewerAction(doc::DeleteSignature{"s1"}));
    // A signature lists delete before open.
    EXPECT_EQ(action_ids(tree.children[6]), (std::vector<std::string>{"delete", "open"}));

    // Text arguments complete the encoded ones.
    auto encode = [](const Resource& r, std::string_view id, std::string value) {
        return r.find_action(id)->encode(ActionArgs().set("value", std::move(value)));
    };
    // The colour value is matched regardless of case and encoded in lowercase; an unknown name
    // fails with a message listing the five choices.
    auto colour = encode(note, "change-color", "Blue");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->payload.dump(), R"({"SetAnnotationColor":{"id":"a1","color":"blue"}})");
    auto mauve = encode(note, "change-color", "mauve");
    ASSERT_FALSE(mauve);
    EXPECT_EQ(mauve.error().message, "unknown colour “mauve”; choose yellow, green, pink, blue or purple");
    auto reply = decoded<doc::AddReply>(encode(comment, "reply", "Agreed"));
    EXPECT_EQ(reply.comment_id, "c1");
    EXPECT_EQ(reply.author, "Ada");  // the current author, not the comment's
    EXPECT_EQ(reply.body, "Agreed");
    // A blank reply body does not encode.
    EXPECT_FALSE(encode(comment, "reply", "  "));
    // edit sends the value as the comment's new body.
    EXPECT_EQ(encode(comment, "edit", "New")->payload.dump(), R"({"SetCommentBody":{"id":"c1","body":"New"}})");
}

}  // namespace
}  // namespace pdf_viewer::actions
