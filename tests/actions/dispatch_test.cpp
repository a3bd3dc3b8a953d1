/*
 * Tests dispatch_typed_action and the typed-action receiver. A Fixture registers the receiver on a
 * registry, builds a host over that registry, and seeds and commits a two-page plan. Each test
 * then dispatches document actions through the host and checks three things: what lands in the
 * document, what lands in its history and heads, and what the host reports. The cases cover
 * successful edits, deleting an absent annotation, a host with no receiver, a payload that does
 * not decode, and how labels are derived from a payload.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "actions/dispatch.h"
#include "actions/typed_action_receiver.h"
#include "document/page_plan.h"
#include "document/projections.h"

namespace pdf_viewer::actions {
namespace {

namespace doc_model = pdf_viewer::document;

// Builds an AddAnnotation for page 1 with a fixed highlight rectangle, colour and author, so tests
// vary only the id.
doc_model::AddAnnotation highlight(std::string id) {
    return doc_model::AddAnnotation{std::move(id), 1, doc_model::HighlightGeom{1, 2, 3, 4}, "pink", "Ann"};
}

struct Fixture {
    kesa_actions::ActionRegistry registry;
    kesa_actions::ActionHost host{registry};
    crdt::Document doc;
    // Registration is checked rather than assumed, and the seeded plan is committed so later
    // counts of history and heads start from a committed baseline.
    Fixture() {
        EXPECT_TRUE(register_typed_action_receiver(registry));
        doc_model::seed_page_plan(doc, 2);
        doc.commit();
    }
};

TEST(Dispatch, AppliesReportsAndCommitsEachActionSeparately) {
    Fixture f;
    // History is counted from the seeded baseline, so the later expectation of two more changes
    // holds whatever seeding added.
    const auto changes_before = f.doc.history().size();
    ASSERT_TRUE(dispatch_typed_action(f.host, f.doc, highlight("a")));
    ASSERT_TRUE(dispatch_typed_action(f.host, f.doc, doc_model::SetAnnotationColor{"a", "blue"}));

    // The document holds both changes when dispatch returns, as two changes.
    auto annotations = doc_model::read_annotations(f.doc);
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations[0].color, doc_model::AnnoColor::Blue);
    EXPECT_EQ(f.doc.history().size(), changes_before + 2);

    const auto& reports = f.host.history().reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].operation_type, "pdf_viewer.action");
    EXPECT_EQ(reports[0].context.label, "Add annotation");
    EXPECT_EQ(reports[0].context.app_name, "PDF Viewer");
    EXPECT_EQ(reports[0].context.app_id.size(), 18u);
    EXPECT_EQ(reports[1].context.label, "Set annotation color");
    // The second report starts from the heads the first one ended at, which shows each dispatch
    // committed on its own.
    EXPECT_EQ(reports[1].heads_before, reports[0].heads_after);
    EXPECT_NE(reports[1].heads_after, reports[1].heads_before);
    EXPECT_EQ(reports[1].payload.dump(), R"({"SetAnnotationColor":{"id":"a","color":"blue"}})");
}

TEST(Dispatch, AMissingTargetSucceedsWithoutChangingTheReview) {
    Fixture f;
    // Deleting an unknown id succeeds; repeating it leaves the heads exactly as they were, yet the
    // host still reports both dispatches.
    ASSERT_TRUE(dispatch_typed_action(f.host, f.doc, doc_model::DeleteAnnotation{"already-gone"}));
    const auto heads = f.doc.get_heads();
    ASSERT_TRUE(dispatch_typed_action(f.host, f.doc, doc_model::DeleteAnnotation{"already-gone"}));
    EXPECT_EQ(f.doc.get_heads(), heads);
    EXPECT_EQ(f.host.history().reports().size(), 2u);
}

TEST(Dispatch, FailureIsLoggedAndChangesNothing) {
    kesa_actions::ActionRegistry empty;  // no receiver registered
    kesa_actions::ActionHost host(empty);
    crdt::Document doc;
    const auto heads = doc.get_heads();

    // Keeps up to 8 formatted lines; it is attached to the shared operation logger, which is
    // created if no test made it yet, and removed right after the dispatch so only that call's
    // output is captured.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto logger = spdlog::get(std::string(kOperationLogger));
    if (!logger) {
        logger = std::make_shared<spdlog::logger>(std::string(kOperationLogger));
        spdlog::register_logger(logger);
    }
    logger->sinks().push_back(sink);

    EXPECT_FALSE(dispatch_typed_action(host, doc, highlight("a")));
    logger->sinks().pop_back();

    auto lines = sink->last_formatted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("action dispatch failed"), std::string::npos);
    EXPECT_EQ(doc.get_heads(), heads);
    EXPECT_TRUE(host.history().reports().empty());
}

TEST(Dispatch, ReceiverRefusesPayloadsThatDoNotDecode) {
    Fixture f;
    kesa_actions::ActionHost host(f.registry);
    const auto heads = f.doc.get_heads();
    // Skips dispatch_typed_action and hands the receiver a raw payload whose AddAnnotation lacks a
    // page; the decode error comes back as the status message and the heads stay put.
    auto status = host.dispatch_with_context(f.doc, std::string(kTypedActionType),
                                             {{"AddAnnotation", {{"id", "a"}}}}, {});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "missing field `page`");
    EXPECT_EQ(f.doc.get_heads(), heads);
}

TEST(Dispatch, LabelsFallBackToUpdate) {
    // A label comes from an object with exactly one key, split into lowercase words after the
    // first; a bare string or an object with two keys falls back to "Update".
    EXPECT_EQ(typed_action_label(nlohmann::ordered_json{{"DuplicatePagePlan", {}}}), "Duplicate page plan");
    EXPECT_EQ(typed_action_label(nlohmann::ordered_json("DeletePagePlan")), "Update");
    EXPECT_EQ(typed_action_label(nlohmann::ordered_json{{"A", 1}, {"B", 2}}), "Update");
}

}  // namespace
}  // namespace pdf_viewer::actions
