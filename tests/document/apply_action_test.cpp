/*
 * Tests apply_action, which folds each PdfViewerAction into a CRDT document holding a page plan
 * and root lists of annotations, comments and signatures. Each test starts from
 * seeded_document(n), whose plan lists source-1 to source-n. It then applies actions singly or
 * through apply_all and checks the result through the fixture's readers or the raw stored keys.
 * Invalid or stale actions leave the document unchanged, so most assertions compare the resulting
 * plan or list contents.
 */
#include <gtest/gtest.h>

#include "review_fixture.h"

namespace pdf_viewer::document {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

// The only page is not deleted: the plan keeps source-1 and the id is not tombstoned, yet the
// action still creates all three root lists.
TEST(ApplyPagePlan, DeletingTheLastPageOnlyCreatesTheLists) {
    auto doc = seeded_document(1);
    apply_action(doc, DeletePagePlan{"source-1"});
    EXPECT_EQ(plan_ids(doc), Ids{"source-1"});
    EXPECT_FALSE(is_tombstoned(doc, "source-1"));
    for (auto k : {kAnnotationsKey, kCommentsKey, kSignaturesKey}) EXPECT_TRUE(find_list(doc, crdt::kRoot, k)) << k;
}

// An id absent from the plan is still tombstoned, while the plan and the existing annotation stay
// as they were.
TEST(ApplyPagePlan, DeletingAnUnknownIdTombstonesItAndNothingElse) {
    auto doc = seeded_document(2);
    apply_action(doc, highlight("a", 1));
    apply_action(doc, DeletePagePlan{"page-x"});
    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "source-2"}));
    EXPECT_TRUE(is_tombstoned(doc, "page-x"));
    EXPECT_EQ(read_annotations(doc).size(), 1u);
}

// Deleting page 2 of 3 removes every annotation, note thread and signature on that page and
// renumbers the items on page 3 to page 2. Notes count as annotations too, so n3 follows on3 in
// the annotation list.
TEST(ApplyPagePlan, DeletingAPageTakesItsItemsAndKeepsOthersOnTheirPage) {
    auto doc = seeded_document(3);
    apply_all(doc, {highlight("on2", 2), highlight("on3", 3), note("n2", "c2", 2), note("n3", "c3", 3),
                    AddSignature{"s2", 2, 0, 0, 1, 1, "S", "d", std::nullopt},
                    AddSignature{"s3", 3, 0, 0, 1, 1, "S", "d", std::nullopt}});
    apply_action(doc, DeletePagePlan{"source-2"});

    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "source-3"}));
    auto annotations = read_annotations(doc);
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0].id, "on3");
    EXPECT_EQ(annotations[0].page, 2u);  // followed its page from position 3
    EXPECT_EQ(annotations[1].id, "n3");
    auto comments = read_comments(doc);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].id, "c3");
    auto signatures = read_signatures(doc);
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures[0].page, 2u);

    // A tombstoned id is never re-created.
    apply_action(doc, DuplicatePagePlan{"source-1", "source-2", 1, std::nullopt});
    // The duplicate above and this import both name the tombstoned source-2 as their new id, and
    // both are refused.
    apply_action(doc, ImportPages{std::nullopt, {PagePlanEntry{"source-2", 1, imported()}}});
    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "source-3"}));
}

// A move places the entry right after its anchor. No anchor, an unknown anchor or the entry's own
// id sends it to the front, and an unknown entry leaves the plan as it was.
TEST(ApplyPagePlan, MovesAfterAnAnchorOrToTheFront) {
    struct Case {
        const char* name;
        MovePagePlan move;
        Ids plan;
    };
    const Case cases[] = {
        {"after anchor", {"source-1", "source-3"}, {"source-2", "source-3", "source-1"}},
        {"no anchor", {"source-3", std::nullopt}, {"source-3", "source-1", "source-2"}},
        {"own id as anchor", {"source-2", "source-2"}, {"source-2", "source-1", "source-3"}},
        {"missing anchor", {"source-3", "nowhere"}, {"source-3", "source-1", "source-2"}},
        {"missing entry", {"nowhere", "source-1"}, {"source-1", "source-2", "source-3"}},
    };
    for (const auto& c : cases) {
        auto doc = seeded_document(3);
        apply_action(doc, c.move);
        EXPECT_EQ(plan_ids(doc), c.plan) << c.name;
    }
}

// Imported entries keep their given order after the anchor, an unknown anchor appends them at the
// end, and each stored entry keeps its import record.
TEST(ApplyPagePlan, ImportsAfterTheAnchorOrAtTheEnd) {
    auto doc = seeded_document(2);
    apply_action(doc, ImportPages{"source-1", {PagePlanEntry{"import-a", 1, imported(1)},
                                               PagePlanEntry{"import-b", 2, imported(2)}}});
    apply_action(doc, ImportPages{"nowhere", {PagePlanEntry{"import-c", 1, imported(1)}}});
    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "import-a", "import-b", "source-2", "import-c"}));
    EXPECT_EQ(read_page_plan(doc)[2].imported, imported(2));
    // Replaying the same import adds nothing.
    apply_action(doc, ImportPages{"source-1", {PagePlanEntry{"import-a", 1, imported(1)}}});
    // The replay is refused because import-a is already in the plan.
    EXPECT_EQ(plan_ids(doc).size(), 5u);
}

// One bad entry drops the whole import, including the valid entry before it. Refused: 513 entries
// or none, a hash that is not 64 hex digits, kind png, page 0, width 0, height 100000001, no
// import record, an empty or 161-byte id, an id already in the plan, or an id repeated within the
// import.
TEST(ApplyPagePlan, RefusesInvalidImportsWhole) {
    auto valid = [](std::string id) { return PagePlanEntry{std::move(id), 1, imported()}; };
    // Builds a two-entry import whose second entry is altered by change, so a refusal shows the
    // valid first entry is dropped with it.
    auto with = [&](auto change) {
        auto entry = valid("import-bad");
        change(entry);
        return ImportPages{std::nullopt, {valid("import-ok"), entry}};
    };
    std::vector<PagePlanEntry> too_many;
    for (int i = 0; i < 513; ++i) too_many.push_back(valid("import-" + std::to_string(i)));
    struct Case {
        const char* name;
        ImportPages action;
    };
    const Case cases[] = {
        {"513 pages", {std::nullopt, too_many}},
        {"no pages", {std::nullopt, {}}},
        {"63-digit hash", with([](PagePlanEntry& e) { e.imported->hash.pop_back(); })},
        {"non-hex hash", with([](PagePlanEntry& e) { e.imported->hash[3] = 'g'; })},
        {"kind png", with([](PagePlanEntry& e) { e.imported->kind = "png"; })},
        {"page 0", with([](PagePlanEntry& e) { e.imported->page = 0; })},
        {"width 0", with([](PagePlanEntry& e) { e.imported->width_milli = 0; })},
        {"height too large", with([](PagePlanEntry& e) { e.imported->height_milli = 100000001; })},
        {"not imported", with([](PagePlanEntry& e) { e.imported.reset(); })},
        {"empty id", with([](PagePlanEntry& e) { e.id.clear(); })},
        {"161-byte id", with([](PagePlanEntry& e) { e.id = std::string(161, 'i'); })},
        {"id already in plan", with([](PagePlanEntry& e) { e.id = "source-1"; })},
        {"repeated id", with([](PagePlanEntry& e) { e.id = "import-ok"; })},
    };
    for (const auto& c : cases) {
        auto doc = seeded_document(1);
        apply_action(doc, c.action);
        EXPECT_EQ(plan_ids(doc), Ids{"source-1"}) << c.name;
    }
}

// A duplicate is placed right after its source and is applied once per new id. It is refused when
// source_page or the import record differs from what the source entry holds: page-y and page-z
// name stale values for source-2, and page-w carries a width one larger than import-a's record.
TEST(ApplyPagePlan, DuplicatesOnceAndOnlyWhatTheSenderSaw) {
    auto doc = seeded_document(2);
    const DuplicatePagePlan copy{"source-1", "page-x", 1, std::nullopt};
    apply_action(doc, copy);
    apply_action(doc, copy);
    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "page-x", "source-2"}));

    apply_action(doc, DuplicatePagePlan{"source-2", "page-y", 1, std::nullopt});  // stale source page
    apply_action(doc, DuplicatePagePlan{"source-2", "page-z", 2, imported()});   // stale import record
    EXPECT_EQ(plan_ids(doc).size(), 3u);

    apply_action(doc, ImportPages{std::nullopt, {PagePlanEntry{"import-a", 1, imported()}}});
    auto changed = imported();
    changed.width_milli += 1;
    apply_action(doc, DuplicatePagePlan{"import-a", "page-w", 1, changed});
    apply_action(doc, DuplicatePagePlan{"import-a", "page-v", 1, imported()});
    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "page-x", "source-2", "import-a", "page-v"}));
    EXPECT_EQ(read_page_plan(doc)[4].imported, imported());
}

// The page number is stored even past the plan's end (page 3 of 2 pages, so no page id is
// written). The colour Green is stored as yellow, and ink points are written as x,y pairs with two
// decimals, joined by spaces.
TEST(ApplyAnnotations, StoresPagesColoursAndGeometry) {
    auto doc = seeded_document(2);
    apply_action(doc, AddAnnotation{"a", 3, InkGeom{{{1, 2}, {3, 4}}}, "Green", "Ann"});
    apply_action(doc, highlight("h", 2));
    apply_action(doc, highlight("h", 2));  // no duplicate check: additive

    auto ink = element(doc, kAnnotationsKey, 0);
    EXPECT_EQ(get_int(doc, ink, key::kPage), 3);
    EXPECT_EQ(get_text(doc, ink, key::kPageId), std::nullopt);  // no entry at position 3
    EXPECT_EQ(get_text(doc, ink, key::kColor), "yellow");
    EXPECT_EQ(get_text(doc, ink, key::kKind), "ink");
    EXPECT_EQ(get_text(doc, ink, key::kPoints), "1.00,2.00 3.00,4.00");
    auto high = element(doc, kAnnotationsKey, 1);
    EXPECT_EQ(get_text(doc, high, key::kPageId), "source-2");
    EXPECT_EQ(get_text(doc, high, key::kColor), "green");
    EXPECT_EQ(root_length(doc, kAnnotationsKey), 3u);
}

// Position changes apply only to the highlight: h moves to x 1, y 2 and keeps its 30 by 40 size,
// while the ink keeps its points and gets no x key. The ink, added as blue and then set to
// nonsense, reads back yellow.
TEST(ApplyAnnotations, RecoloursAndMovesAnchoredKindsOnly) {
    auto doc = seeded_document(1);
    apply_all(doc, {highlight("h", 1), AddAnnotation{"i", 1, InkGeom{{{1, 1}}}, "blue", "x"},
                    SetAnnotationPosition{"h", 1, 2}, SetAnnotationPosition{"i", 9, 9},
                    SetAnnotationColor{"h", "purple"}, SetAnnotationColor{"i", "nonsense"}});
    auto annotations = read_annotations(doc);
    EXPECT_EQ(annotations[0].geom, (AnnoGeom{HighlightGeom{1, 2, 30, 40}}));
    EXPECT_EQ(annotations[0].color, AnnoColor::Purple);
    EXPECT_EQ(annotations[1].geom, (AnnoGeom{InkGeom{{{1, 1}}}}));
    EXPECT_EQ(annotations[1].color, AnnoColor::Yellow);
    EXPECT_EQ(get_number(doc, element(doc, kAnnotationsKey, 1), key::kX), std::nullopt);
}

// A note adds a marker annotation and a comment thread linked to it by kAnno, unresolved and with
// an empty replies list. A reply is ignored when its id repeats, is blank or names a missing
// comment.
TEST(ApplyComments, NoteThreadsWithRepliesAndCascadingDeletes) {
    auto doc = seeded_document(1);
    apply_all(doc, {note("n", "c1", 1), note("m", "other", 1)});
    auto comment = element(doc, kCommentsKey, 0);
    EXPECT_EQ(get_text(doc, comment, key::kAnno), "n");
    EXPECT_EQ(get_flag(doc, comment, key::kResolved), false);
    EXPECT_EQ(get_int(doc, comment, key::kCreated), 101);
    EXPECT_TRUE(find_list(doc, comment, key::kReplies));

    apply_all(doc, {AddReply{"c1", "r1", "A", "first"}, AddReply{"c1", "r1", "A", "again"},
                    AddReply{"c1", "  ", "A", "blank"}, AddReply{"missing", "r2", "A", "x"},
                    SetCommentBody{"c1", "edited"}, SetCommentResolved{"c1", true}});
    auto comments = read_comments(doc);
    ASSERT_EQ(comments[0].replies.size(), 1u);
    EXPECT_EQ(comments[0].replies[0].body, "first");
    EXPECT_EQ(comments[0].body, "edited");
    EXPECT_TRUE(comments[0].resolved);

    // A second thread on the same marker: deleting one thread removes the
    // marker and every thread attached to it.
    auto list = *ensure_root_list(doc, kCommentsKey);
    // The second thread is written directly through the document API so that it shares marker n
    // with c1.
    auto second = *doc.insert_object(list, doc.length(list), crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(second, key::kId, std::string("c2")));
    ASSERT_TRUE(doc.put(second, key::kAnno, std::string("n")));
    apply_action(doc, DeleteComment{"c1"});
    EXPECT_EQ(read_annotations(doc).size(), 1u);
    ASSERT_EQ(read_comments(doc).size(), 1u);
    EXPECT_EQ(read_comments(doc)[0].id, "other");
}

// DeleteAnnotation removes the comment threads that point at the id even when no annotation with
// that id exists, and it leaves other threads alone.
TEST(ApplyComments, DeletingAMissingAnnotationStillRemovesItsComments) {
    auto doc = seeded_document(1);
    apply_all(doc, {note("n", "c1", 1), note("m", "c2", 1), DeleteAnnotation{"n"}});
    ASSERT_EQ(read_comments(doc).size(), 1u);
    auto list = *ensure_root_list(doc, kCommentsKey);
    auto orphan = *doc.insert_object(list, 0, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(orphan, key::kAnno, std::string("gone")));
    apply_action(doc, DeleteAnnotation{"gone"});
    EXPECT_EQ(read_comments(doc).size(), 1u);
    EXPECT_EQ(read_annotations(doc).size(), 1u);
}

// A replies value of the wrong type is replaced by a new list, so the reply is kept and not
// dropped.
TEST(ApplyComments, ReplyReplacesANonListRepliesValue) {
    auto doc = seeded_document(1);
    apply_action(doc, note("n", "c", 1));
    ASSERT_TRUE(doc.put(element(doc, kCommentsKey, 0), key::kReplies, std::string("broken")));
    apply_action(doc, AddReply{"c", "r", "A", "hi"});
    ASSERT_EQ(read_comments(doc)[0].replies.size(), 1u);
}

// A thread or reply keeps the date its action carries; one without (from an
// older sender, or a blank one) stores no date key, as rooms written before
// dates have none, and reads back without a date.
TEST(ApplyComments, ThreadsAndRepliesKeepTheDateTheyCarry) {
    // sent is the date placed on both actions; read is what the thread and its reply must report.
    struct Case {
        const char* name;
        std::optional<std::string> sent;
        std::optional<std::string> read;
    };
    const std::vector<Case> cases{{"dated", "2026-12-13", "2026-12-13"},
                                  {"a timestamp, as another client may send", "2026-12-13T08:05Z", "2026-12-13T08:05Z"},
                                  {"none", std::nullopt, std::nullopt},
                                  {"blank", "  ", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = seeded_document(1);
        CreateNote thread = note("n", "c", 1);
        thread.date = c.sent;
        apply_all(doc, {thread, AddReply{"c", "r", "A", "hi", c.sent}});
        const auto comments = read_comments(doc);
        ASSERT_EQ(comments.size(), 1u);
        EXPECT_EQ(comments[0].date, c.read);
        ASSERT_EQ(comments[0].replies.size(), 1u);
        EXPECT_EQ(comments[0].replies[0].date, c.read);
        const auto stored = element(doc, kCommentsKey, 0);
        // Checks the storage itself: a blank or absent date writes no key, not an empty one.
        EXPECT_EQ(get_text(doc, stored, key::kDate).has_value(), c.read.has_value());
    }
}

// Strokes are stored as text: points are two-decimal x,y pairs split by spaces, and strokes are
// split by ';'. An empty stroke list still counts as drawn; only a missing one is typed, and it
// stores no strokes key.
TEST(ApplySignatures, StoresDrawnAndTypedInk) {
    auto doc = seeded_document(1);
    apply_all(doc, {AddSignature{"d", 1, 1, 2, 3, 4, "S", "2026-12-12", std::vector<Stroke>{{{1, 1}, {2, 2}}, {{3, 3}}}},
                    AddSignature{"e", 1, 1, 2, 3, 4, "S", "2026-12-12", std::vector<Stroke>{}},
                    AddSignature{"t", 1, 1, 2, 3, 4, "S", "2026-12-12", std::nullopt}});
    EXPECT_EQ(get_text(doc, element(doc, kSignaturesKey, 0), key::kStrokes), "1.00,1.00 2.00,2.00;3.00,3.00");
    EXPECT_EQ(get_text(doc, element(doc, kSignaturesKey, 1), key::kInk), "drawn");
    EXPECT_EQ(get_text(doc, element(doc, kSignaturesKey, 2), key::kInk), "typed");
    EXPECT_EQ(get_text(doc, element(doc, kSignaturesKey, 2), key::kStrokes), std::nullopt);
    // Deleting the same id twice removes only one signature, because the second delete finds
    // nothing.
    apply_all(doc, {DeleteSignature{"d"}, DeleteSignature{"d"}});
    EXPECT_EQ(read_signatures(doc).size(), 2u);
}

}  // namespace
}  // namespace pdf_viewer::document
