#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "document/genesis.h"
#include "document/review_dump.h"
#include "review_fixture.h"

namespace pdf_viewer::document {
namespace {

using namespace testing;

std::vector<crdt::Bytes> encoded(const std::vector<crdt::Change>& changes) {
    std::vector<crdt::Bytes> out;
    for (const auto& change : changes) out.push_back(change.bytes);
    return out;
}

void send(crdt::Document& from, crdt::Document& to, const std::vector<crdt::ChangeHash>& since) {
    auto bytes = encoded(from.changes_since(since));
    ASSERT_TRUE(to.apply_changes(bytes));
}

TEST(ReviewMerge, ConflictingEditsConvergeAndDeletedPagesStayDeleted) {
    crdt::Document a;
    seed_page_plan(a, 3);
    apply_all(a, {highlight("h2", 2), note("n1", "c1", 1), AddReply{"c1", "r0", "A", "first"}});
    crdt::Document b;
    send(a, b, {});
    const auto fork = a.get_heads();
    ASSERT_EQ(b.get_heads(), fork);

    // Replica A deletes page 2 and the thread; replica B concurrently moves
    // page 2 to the front, annotates it, replies to the thread and imports.
    apply_all(a, {DeletePagePlan{"source-2"}, DeleteComment{"c1"}});
    apply_all(b, {MovePagePlan{"source-2", std::nullopt}, highlight("h-moved", 1),
                  AddReply{"c1", "r1", "B", "late"},
                  ImportPages{"source-3", {PagePlanEntry{"import-x", 1, imported()}}}});

    send(a, b, fork);
    send(b, a, fork);
    ASSERT_EQ(a.get_heads(), b.get_heads());

    const auto dump_a = dump_review_json(a);
    EXPECT_EQ(dump_a, dump_review_json(b));
    EXPECT_EQ(plan_ids(a), (std::vector<std::string>{"source-1", "source-3", "import-x"}));
    EXPECT_TRUE(is_tombstoned(b, "source-2"));

    // A later sync binds the orphan to no entry; it is not shown on a
    // deleted page's position by anyone, and the thread stays deleted.
    EXPECT_TRUE(read_comments(b).empty());
    for (const auto& annotation : read_annotations(b)) EXPECT_NE(annotation.id, "h2");

    // Moving the tombstoned page again changes nothing on either side.
    apply_action(b, MovePagePlan{"source-2", std::nullopt});
    EXPECT_EQ(plan_ids(b), plan_ids(a));
}

TEST(ReviewMerge, ConcurrentMovesLeaveOneReadableEntryThatALaterMoveCleansUp) {
    crdt::Document a;
    seed_page_plan(a, 3);
    crdt::Document b;
    send(a, b, {});
    const auto fork = a.get_heads();
    apply_action(a, MovePagePlan{"source-3", std::nullopt});
    apply_action(b, MovePagePlan{"source-3", "source-1"});
    send(a, b, fork);
    send(b, a, fork);

    EXPECT_EQ(plan_ids(a), plan_ids(b));
    EXPECT_EQ(plan_ids(a).size(), 3u);
    EXPECT_EQ(root_length(a, kPagePlanKey), 4u);  // two maps carry "source-3"
    apply_action(a, MovePagePlan{"source-3", "source-2"});
    EXPECT_EQ(root_length(a, kPagePlanKey), 3u);
    EXPECT_EQ(plan_ids(a), (std::vector<std::string>{"source-1", "source-2", "source-3"}));
}

crdt::Document from_genesis() {
    crdt::Document doc;
    EXPECT_TRUE(doc.apply_changes(std::span<const crdt::Change>(review_genesis())));
    return doc;
}

TEST(ReviewMerge, TwoWritersWhoCreateAReviewAtOnceKeepEachOthersFirstMarks) {
    // Neither has seen the other: each starts the review from the genesis alone.
    crdt::Document a = from_genesis();
    crdt::Document b = from_genesis();
    const auto fork = a.get_heads();
    ASSERT_EQ(fork, b.get_heads());
    seed_page_plan(a, 2);
    seed_page_plan(b, 2);
    apply_all(a, {highlight("from-a", 1), note("note-a", "thread-a", 2)});
    apply_all(b, {highlight("from-b", 2), AddSignature{"sig-b", 1, 1, 2, 3, 4, "Bo", "2026-12-12", std::nullopt}});

    send(a, b, fork);
    send(b, a, fork);
    EXPECT_EQ(dump_review_json(a), dump_review_json(b));
    std::vector<std::string> ids;
    for (const auto& annotation : read_annotations(a)) ids.push_back(annotation.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"from-a", "from-b", "note-a"}));
    EXPECT_EQ(read_comments(a).size(), 1u);
    EXPECT_EQ(read_signatures(a).size(), 1u);
    EXPECT_EQ(plan_ids(a), (std::vector<std::string>{"source-1", "source-2"}));
}

TEST(ReviewGenesis, IsTheSameChangeInEveryBuild) {
    // Every copy of the program, old or new, must produce these exact bytes,
    // or reviews created by different versions at once stop merging.
    ASSERT_EQ(review_genesis().size(), 1u);
    EXPECT_EQ(crdt::hex_from_hash(review_genesis()[0].hash),
              "5c187ee0da306a8b931cca2dab6fbd1ab4e709f3e49cf71baa3407bddddb2954");
    crdt::Document doc = from_genesis();
    for (auto root_key : {kPagePlanKey, kAnnotationsKey, kCommentsKey, kSignaturesKey})
        EXPECT_EQ(doc.length(*ensure_root_list(doc, root_key)), 0u) << root_key;
    // The tombstones are a map from the start, as every delete writes them.
    EXPECT_TRUE(find_map(doc, crdt::kRoot, kTombstonesKey)) << kTombstonesKey;
    EXPECT_EQ(doc.history().size(), 1u) << "the root objects were already there";
}

}  // namespace
}  // namespace pdf_viewer::document
