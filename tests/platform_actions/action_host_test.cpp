/*
 * Tests the action registry, executor dispatch and ActionHost reporting with one receiver type
 * that appends the payload's "n" to a list at the root. The fixture registers that receiver and
 * copies each context it receives into seen, so tests can check what the receiver got. The tests
 * cover refused registrations, one committed change per successful dispatch and none per failed
 * one, reports whose heads chain from one dispatch to the next, merging with a base context and
 * marked heads, gesture ids, and a bounded report history that keeps numbering.
 */
#include <gtest/gtest.h>

#include "platform/actions/action_host.h"
#include "platform/actions/executor.h"

namespace kesa_actions {
namespace {

constexpr const char* kType = "test.counter";

// Builds a context with only these three fields set and everything else defaulted.
ActionContext context_with(std::string app_id, std::string app_name, std::string label) {
    ActionContext context;
    context.app_id = std::move(app_id);
    context.app_name = std::move(app_name);
    context.label = std::move(label);
    return context;
}

// A receiver that appends the payload's "n" to a list, refusing payloads
// without it; it records the context it was given.
struct Fixture {
    ActionRegistry registry;
    ActionContext seen;
    Fixture() {
        EXPECT_TRUE(registry.register_receiver(
            kType, [this](crdt::Document& doc, const nlohmann::ordered_json& payload,
                          const ActionContext& context) -> base::Status {
                // The context is recorded before the payload is checked, so even a refused payload
                // leaves seen updated.
                seen = context;
                if (!payload.contains("n")) return base::fail("no n");
                auto list = doc.get(crdt::kRoot, "list");
                crdt::ObjId id;
                // The first call creates the list, and later calls reuse it through the ObjRef
                // stored at "list". Each value is inserted at the list's current length, so values
                // are appended.
                if (list) {
                    id = std::get<crdt::ObjRef>(*list).id;
                } else {
                    id = TRY(doc.put_object(crdt::kRoot, "list", crdt::ObjKind::List));
                }
                return doc.insert(id, doc.length(id), std::int64_t{payload["n"].get<std::int64_t>()});
            }));
    }
};

TEST(ActionRegistry, RefusesASecondReceiverForAType) {
    Fixture f;
    // Both a duplicate type and an empty type are refused.
    EXPECT_FALSE(f.registry.register_receiver(kType, [](auto&, auto&, auto&) -> base::Status { return {}; }));
    EXPECT_FALSE(f.registry.register_receiver("", [](auto&, auto&, auto&) -> base::Status { return {}; }));
}

TEST(Executor, DispatchesToTheReceiverAndCommitsEachOperation) {
    Fixture f;
    crdt::Document doc;
    ASSERT_TRUE(executor::dispatch_by(f.registry, doc, Operation{kType, {{"n", 1}}}));
    ASSERT_TRUE(executor::dispatch_by(f.registry, doc, Operation{kType, {{"n", 2}}}));
    EXPECT_EQ(doc.history().size(), 2u);  // one change per dispatch

    // An unknown type fails with NotFound. A payload without "n" is refused by the receiver. The
    // history staying at 2 shows that neither failure committed a change.
    auto missing = executor::dispatch_by(f.registry, doc, Operation{"test.other", {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, base::ErrorKind::NotFound);
    EXPECT_FALSE(executor::dispatch_by(f.registry, doc, Operation{kType, {{"m", 1}}}));
    EXPECT_EQ(doc.history().size(), 2u);
}

TEST(ActionHost, ReportsEachDispatchWithItsHeads) {
    Fixture f;
    ActionHost host(f.registry);
    crdt::Document doc;
    const auto start = doc.get_heads();
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 1}}, context_with("", "", "One")));
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 2}}, context_with("", "", "Two")));

    const auto& reports = host.history().reports();
    ASSERT_EQ(reports.size(), 2u);
    // Each report's heads_before equals the previous report's heads_after, so the reports chain
    // with nothing in between.
    EXPECT_EQ(reports[0].heads_before, start);
    EXPECT_NE(reports[0].heads_after, reports[0].heads_before);
    EXPECT_EQ(reports[1].heads_before, reports[0].heads_after);
    EXPECT_EQ(reports[1].heads_after, doc.get_heads());
    EXPECT_EQ(reports[1].context.label, "Two");
    // The actor comes from the document even though the passed context gave none, and sequence
    // numbering starts at 1.
    EXPECT_EQ(reports[1].context.actor, doc.actor_id());
    EXPECT_EQ(reports[1].sequence, 2u);
    EXPECT_EQ(reports[1].payload, (nlohmann::ordered_json{{"n", 2}}));

    // A failed dispatch reports nothing.
    EXPECT_FALSE(host.dispatch_with_context(doc, kType, {{"m", 3}}, ActionContext{}));
    EXPECT_EQ(host.history().reports().size(), 2u);
}

TEST(ActionHost, MergesIntoTheBaseContextAndUsesMarkedHeads) {
    Fixture f;
    ActionHost host(f.registry);
    host.set_base_context(context_with("org.example.app", "Base", "Base label"));
    crdt::Document doc;
    const auto marked = doc.get_heads();
    // The mark is set after this dispatch but holds heads taken before it. The next report's
    // heads_before therefore reaches back to those heads and spans both dispatches.
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 1}}, ActionContext{}));
    host.mark_typed_action_before(marked);
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 2}}, context_with("", "", "Mine")));

    // Empty fields in the passed context fall back to the base values, while the non-empty label
    // overrides the base label.
    EXPECT_EQ(f.seen.app_id, "org.example.app");  // the receiver saw the merged context
    EXPECT_EQ(f.seen.label, "Mine");
    EXPECT_EQ(f.seen.actor, doc.actor_id());
    const auto& last = host.history().reports().back();
    EXPECT_EQ(last.heads_before, marked);
    EXPECT_EQ(last.context.app_name, "Base");
    // The dispatch used the mark and cleared it.
    EXPECT_FALSE(host.typed_action_before());
}

TEST(ActionHost, TheDispatchesOfOneGestureShareItsIdAndTheNextGestureGetsAnother) {
    Fixture f;
    ActionHost host(f.registry);
    crdt::Document doc;
    // Dispatches between begin_gesture and end_gesture carry the returned id. A dispatch outside
    // any gesture carries none, and a later gesture gets a different id.
    const std::uint64_t first = host.begin_gesture();
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 1}}, ActionContext{}));
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 2}}, ActionContext{}));
    host.end_gesture();
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 3}}, ActionContext{}));
    const std::uint64_t second = host.begin_gesture();
    ASSERT_TRUE(host.dispatch_with_context(doc, kType, {{"n", 4}}, ActionContext{}));
    host.end_gesture();

    const auto& reports = host.history().reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].context.gesture, first);
    EXPECT_EQ(reports[1].context.gesture, first);
    EXPECT_EQ(reports[2].context.gesture, std::nullopt);
    EXPECT_EQ(reports[3].context.gesture, second);
    EXPECT_NE(first, second);
}

TEST(ReportHistory, KeepsTheLatestReportsAndCountsOn) {
    // With room for 3 reports and 5 appends, operations "2" to "4" remain. Their sequence numbers
    // run from 3 to 5 because the count includes the two dropped reports.
    ReportHistory history(3);
    for (int i = 0; i < 5; ++i) history.append(TypedActionReport{.operation_type = std::to_string(i)});
    ASSERT_EQ(history.reports().size(), 3u);
    EXPECT_EQ(history.reports().front().operation_type, "2");
    EXPECT_EQ(history.reports().front().sequence, 3u);
    EXPECT_EQ(history.reports().back().sequence, 5u);
}

}  // namespace
}  // namespace kesa_actions
