// The document's actions that build operations from their arguments: the
// file operations and the new note and typed signature on the current page.

#include <regex>

#include <gtest/gtest.h>

#include "actions/resource_tree.h"
#include "document/action_codec.h"
#include "platform/actions/invocation.h"

namespace pdf_viewer::actions {
namespace {

using kesa_actions::ActionArgs;
using kesa_actions::Invocation;
namespace doc = pdf_viewer::document;

// Matches a lowercase version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
// b.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// A two-page document viewed at page 2, with an author, marker colour, date and a 600 by 800 page:
// the inputs that the note and signature actions read.
ViewSnapshot two_pages() {
    ViewSnapshot s;
    s.doc = "rec";
    s.title = "Report";
    s.current_page = 2;
    s.page_count = 2;
    s.plan = {{"source-1", 1, {}}, {"source-2", 2, {}}};
    s.author = "Ada";
    s.marker_color = "green";
    s.today = "2026-07-01";
    s.page_width = 600;
    s.page_height = 800;
    return s;
}

template <class T>
T invoke_typed(const ViewSnapshot& s, std::string action, ActionArgs args) {
    // Prepares the invocation against the tree built from the snapshot, then decodes the
    // operation's JSON payload back into the typed-action variant; on any failure it records the
    // failure and returns a default T, so the caller's checks still run.
    auto op = kesa_actions::prepare_invocation(list_resources(s), Invocation{std::move(action), std::move(args), false});
    EXPECT_TRUE(op) << (op ? "" : op.error().message);
    if (!op) return {};
    EXPECT_EQ(op->type, "pdf_viewer.action");
    auto decoded = doc::decode_action(op->payload.dump());
    EXPECT_TRUE(decoded && std::holds_alternative<T>(*decoded)) << op->payload.dump();
    return decoded && std::holds_alternative<T>(*decoded) ? std::get<T>(*decoded) : T{};
}

TEST(DocumentActions, AddNoteCreatesAThreadOnTheCurrentPageWithFreshIds) {
    ViewSnapshot s = two_pages();
    doc::Comment older{"c0", 1, "Bo", "", {}, std::nullopt, 140, false};
    s.review.comments = {older};
    const auto note = invoke_typed<doc::CreateNote>(s, "add-note", ActionArgs().set("value", "hello"));
    EXPECT_EQ(note.page, 2u);
    EXPECT_EQ(note.body, "hello");
    EXPECT_EQ(note.author, "Ada");
    EXPECT_EQ(note.color, "green");
    // One past the latest existing thread's 140, so the new thread sorts after every other one.
    EXPECT_EQ(note.created, 141);  // after every thread there is
    EXPECT_TRUE(std::regex_match(note.anno_id, kUuid)) << note.anno_id;
    EXPECT_TRUE(std::regex_match(note.comment_id, kUuid)) << note.comment_id;
    EXPECT_NE(note.anno_id, note.comment_id);
    EXPECT_GT(note.x, 0);
    EXPECT_LT(note.y, s.page_height);

    // A second note on that page does not cover the first, and has ids of its own.
    s.review.annotations = {{note.anno_id, 2, doc::NoteGeom{note.x, note.y}, doc::AnnoColor::Green, "Ada"}};
    const auto second = invoke_typed<doc::CreateNote>(s, "add-note", ActionArgs().set("value", "again"));
    EXPECT_NE(second.y, note.y);
    EXPECT_NE(second.anno_id, note.anno_id);
}

TEST(DocumentActions, TypedSignatureSignsAsTheAuthorWhenLeftBlank) {
    const ViewSnapshot s = two_pages();
    // An absent value and a blank value both fall back to the snapshot's author; a non-blank value
    // is used as the signer.
    for (const auto& [given, signer] : {std::pair<std::optional<std::string>, std::string>{std::nullopt, "Ada"},
                                        {"  ", "Ada"},
                                        {"Bo Brand", "Bo Brand"}}) {
        ActionArgs args;
        if (given) args.set("value", *given);
        const auto sig = invoke_typed<doc::AddSignature>(s, "add-typed-signature", args);
        EXPECT_EQ(sig.signer, signer);
        EXPECT_EQ(sig.page, 2u);
        EXPECT_EQ(sig.date, "2026-07-01");
        // A typed signature carries no drawn strokes.
        EXPECT_FALSE(sig.strokes);
        EXPECT_TRUE(std::regex_match(sig.id, kUuid));
        // Inside the page.
        EXPECT_GE(sig.x, 0);
        EXPECT_LE(sig.x + sig.w, s.page_width);
        EXPECT_LE(sig.y + sig.h, s.page_height);
    }
}

TEST(DocumentActions, FileOperationsTakeAnOptionalPath) {
    const auto tree = list_resources(two_pages());
    struct Case {
        std::string action;
        std::optional<std::string> path;
        std::string payload;
    };
    // Each case pairs an invocation with its expected payload; an absent path and an empty path
    // both encode as null, which the parameter hint ties to the system picker.
    for (const Case& c : {Case{"open", std::nullopt, R"({"Open":{"path":null}})"},
                          Case{"open", "", R"({"Open":{"path":null}})"},
                          Case{"open", "/tmp/b.pdf", R"({"Open":{"path":"/tmp/b.pdf"}})"},
                          Case{"save-as", "/tmp/out.pdf", R"({"SaveAs":{"path":"/tmp/out.pdf"}})"}}) {
        ActionArgs args;
        if (c.path) args.set("path", *c.path);
        auto op = kesa_actions::prepare_invocation(tree, Invocation{c.action, args, true});
        ASSERT_TRUE(op) << c.action;
        // File operations go out as pdf_viewer.operation, not as the pdf_viewer.action type used
        // for typed document edits.
        EXPECT_EQ(op->type, "pdf_viewer.operation");
        EXPECT_EQ(op->payload.dump(), c.payload);
    }
    const auto& parameter = tree.find_action("open")->parameters().at(0);
    EXPECT_EQ(parameter.name, "path");
    EXPECT_EQ(parameter.kind, kesa_actions::ParameterKind::File);
    EXPECT_EQ(parameter.hint, "Filesystem path; omit to use the system picker");
    EXPECT_TRUE(parameter.optional);
}

TEST(DocumentActions, NothingIsAddedWithoutADocument) {
    ViewSnapshot empty;
    empty.doc = "document";
    empty.title = "PDF Viewer";
    const auto tree = list_resources(empty);
    // With no pages, the tree keeps only its search child.
    EXPECT_TRUE(tree.children.size() == 1 && tree.children[0].kind == "pdf.search");
    for (std::string id : {"add-note", "add-typed-signature"}) {
        // The note and signature actions are refused with no_document, while open still prepares
        // below.
        auto op = kesa_actions::prepare_invocation(tree, Invocation{id, ActionArgs().set("value", "x"), false});
        ASSERT_FALSE(op) << id;
        EXPECT_EQ(op.error().code, "no_document");
    }
    EXPECT_TRUE(kesa_actions::prepare_invocation(tree, Invocation{"open", {}, true}));
}

}  // namespace
}  // namespace pdf_viewer::actions
