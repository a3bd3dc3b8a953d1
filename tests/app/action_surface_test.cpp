// The viewer's published actions run against a live application: what they
// encode reads back through the viewer's own decoders, and invoking them
// changes the view, the shared review or opens files as the window would.

#include <set>

#include <gtest/gtest.h>

#include "actions/addresses.h"
#include "app/app_action_surface.h"
#include "app/pdf_operation.h"
#include "document/action_codec.h"
#include "tests/app/viewer_fixture.h"

namespace pdf_viewer::app::testing {
namespace {

using kesa_actions::ActionArgs;
using kesa_actions::Invocation;
using kesa_actions::Resource;
namespace outcome = kesa_actions::outcome;

// Owns a live Viewer and a reference to its application's action surface; construction seeds the
// review, and invoke() forwards one invocation, then draws a frame so its effects show in later
// reads.
class Surface {
public:
    // viewer is declared before m_surface, so it is constructed first and the reference can bind
    // to the surface it owns.
    Surface() : m_surface(*viewer.app().action_surface()) { add_reviewed_items(); }

    // Built from a fresh view snapshot, so the address follows the document currently open.
    std::string doc() { return actions::document_address(view_snapshot(viewer.app()).doc); }
    // index is a position in the current plan, and at() throws past its end; the address carries
    // that entry's id rather than its position.
    std::string page(std::size_t index) {
        const auto s = view_snapshot(viewer.app());
        return actions::page_address(s.doc, s.plan.at(index).id);
    }
    std::expected<kesa_actions::InvokeOutcome, kesa_actions::InvokeError> invoke(const std::string& address,
                                                                                 Invocation invocation) {
        // Each invocation gets a new id, {0, 1} for the first one; the open test polls that id.
        auto result = kesa_ui::invoke(m_surface, address, invocation, {0, ++m_next}, viewer.harness().state());
        viewer.frame();
        return result;
    }
    std::vector<std::string> plan_ids() {
        std::vector<std::string> ids;
        for (const auto& entry : viewer.app().session().plan_sync.plan) ids.push_back(entry.id);
        return ids;
    }

    Viewer viewer;

private:
    // A note with a reply and a signature, so that every kind of resource is there.
    void add_reviewed_items() {
        // One note with comment "c1" on page 1, a reply to it, and a signature on page 2; the
        // frame afterwards lets snapshots and resources include them.
        auto& state = viewer.harness().state();
        viewer.app().dispatch(document::CreateNote{"n1", "c1", 1, 50, 60, "yellow", "Ada", 101, "First"}, state);
        viewer.app().dispatch(document::AddReply{"c1", "r1", "Bo", "Agreed"}, state);
        viewer.app().dispatch(document::AddSignature{"s1", 2, 10, 10, 180, 56, "Ada", "2026-07-01", std::nullopt},
                              state);
        viewer.frame();
    }

    kesa_ui::ActionSurface& m_surface;
    // The last invocation id used; it starts at 0, so ids begin at 1 and are unique within one
    // Surface.
    std::uint64_t m_next = 0;
};

// Every operation in the tree, with the actions that need arguments given some.
void collect_operations(const Resource& r, std::vector<std::pair<std::string, kesa_actions::Operation>>& out) {
    for (const auto& action : r.actions) {
        ActionArgs args;
        // Every action gets both arguments; "change-color" receives "blue" and every other action
        // "text". Actions that still fail to encode are left out silently.
        args.set("value", action.id() == "change-color" ? "blue" : "text").set("path", "/tmp/x.pdf");
        // Each entry is named by the resource address, a space and the action id, for failure
        // messages.
        if (auto op = action.encode(args)) out.emplace_back(r.address + " " + action.id(), *op);
    }
    for (const Resource& child : r.children) collect_operations(child, out);
}

TEST(ActionSurface, EveryEncodedOperationReadsBackThroughTheViewersDecoders) {
    Surface s;
    // The search is run first so that the tree can offer actions on its results.
    s.viewer.app().search_for("keeper");
    s.viewer.frame();
    const Resource tree = s.viewer.app().action_surface()->list_resources();
    std::vector<std::pair<std::string, kesa_actions::Operation>> operations;
    collect_operations(tree, operations);
    std::set<std::string> kinds;
    for (const auto& [name, op] : operations) {
        // View operations must round-trip: decoding and then re-encoding must give back the same
        // JSON text. Typed actions need only decode. Each decoded kName is collected.
        if (op.type == "pdf_viewer.operation") {
            auto decoded = decode_operation(op.type, op.payload.dump());
            // Both levels must hold: the decode succeeded, and it produced an operation.
            ASSERT_TRUE(decoded && *decoded) << name << ": " << (decoded ? "" : decoded.error().message);
            EXPECT_EQ(encode_operation(**decoded), op.payload.dump()) << name;
            kinds.insert(std::visit([](const auto& v) { return std::string(v.kName); }, **decoded));
        } else {
            ASSERT_EQ(op.type, "pdf_viewer.action") << name;
            auto decoded = document::decode_action(op.payload.dump());
            ASSERT_TRUE(decoded) << name << ": " << op.payload.dump();
            kinds.insert(std::visit([](const auto& v) { return std::string(v.kName); }, *decoded));
        }
    }
    // All thirteen view operations and every typed action the resources offer.
    for (std::string kind : {"PreviousPage", "NextPage", "ZoomIn", "ZoomOut", "FitPage", "FitWidth", "ToggleSidebar",
                             "ToggleRail", "OpenSearch", "GoToPage", "GoToSearchResult", "Open", "SaveAs",
                             "DuplicatePagePlan", "DeletePagePlan", "MovePagePlan", "SetAnnotationColor",
                             "DeleteAnnotation", "CreateNote", "SetCommentBody", "SetCommentResolved", "AddReply",
                             "DeleteComment", "AddSignature", "DeleteSignature"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
}

TEST(ActionSurface, InvokedActionsChangeTheViewAndTheSharedReview) {
    Surface s;
    // The new comment follows the seeded "c1", so it sits at index 1.
    auto added = s.invoke(s.doc(), {"add-note", ActionArgs().set("value", "hello"), false});
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, kesa_actions::InvokeOutcome(outcome::Completed{}));
    const auto comments = s.viewer.review().comments;
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[1].body, "hello");
    EXPECT_EQ(comments[1].author, "Ada");
    EXPECT_EQ(comments[1].page, 1u);

    ASSERT_TRUE(s.invoke(s.doc(), {"next-page", {}, false}));
    EXPECT_EQ(s.viewer.app().view().current_page, 2u);

    // Page 2 moves to the front.
    const auto before = s.plan_ids();
    // page(1) is the second plan entry, and move-up swaps it with the first: [a, b, c] becomes [b,
    // a, c].
    ASSERT_TRUE(s.invoke(s.page(1), {"move-up", {}, false}));
    EXPECT_EQ(s.plan_ids(), (std::vector<std::string>{before[1], before[0], before[2]}));

    // Deleting a page needs confirmation; refused, it changes nothing.
    auto refused = s.invoke(s.page(0), {"delete", {}, false});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "confirmation_required");
    EXPECT_EQ(s.plan_ids().size(), 3u);
    ASSERT_TRUE(s.invoke(s.page(0), {"delete", {}, true}));
    EXPECT_EQ(s.plan_ids(), (std::vector<std::string>{before[0], before[2]}));

    // An address that names no resource fails with an error instead of completing.
    auto unknown = s.invoke("pdf.comment:nope", {"open", {}, false});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().code, "no_such_resource");
}

TEST(ActionSurface, AnOpenWaitsForTheWorkerAndReportsItsOutcome) {
    Surface s;
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-file-here.pdf").string();
    // The open is confirmed and returns Pending at once; its outcome is fetched later by polling
    // id {0, 1}.
    auto started = s.invoke(s.doc(), {"open", ActionArgs().set("path", missing), true});
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, kesa_actions::InvokeOutcome(outcome::Pending{}));
    std::optional<kesa_actions::InvokeOutcome> finished;
    // Up to 400 rounds of one frame plus a 5 ms sleep, about 2 s in all, for the worker to finish.
    for (int i = 0; i < 400 && !finished; ++i) {
        s.viewer.frame();
        finished = s.viewer.app().action_surface()->poll({0, 1}, false);
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(finished);
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(*finished));
    // The failure message must name the missing file.
    EXPECT_NE(std::get<outcome::Failed>(*finished).message.find("no-such-file-here.pdf"), std::string::npos);
    EXPECT_TRUE(s.viewer.app().document_loaded());  // the document on screen stays
}

}  // namespace
}  // namespace pdf_viewer::app::testing
