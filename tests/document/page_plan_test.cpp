/*
 * Tests the page plan: seeding a document's list of page entries, reading that list while skipping
 * bad, tombstoned and repeated entries, filling page ids into items that carry only a page number,
 * and the sync step that turns the plan into displayed pages. Raw plan maps are built straight
 * through the CRDT document, so the reader meets shapes that apply_action would not write. Reads
 * such as plan_ids, page_id_at and position_of are then checked against that list. The sync tests
 * keep one PagePlanSyncState across calls, so the order of calls matters: each result depends on
 * what the previous call stored.
 */
#include <gtest/gtest.h>

#include "document/page_plan_sync.h"
#include "review_fixture.h"

namespace pdf_viewer::document {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

// Appends a raw plan map with the given keys, for reader tests.
crdt::ObjId raw_entry(crdt::Document& doc, std::string id, std::int64_t source_page) {
    // Appends at the list's current length, so entries land in call order; the plan list is
    // created on first use, as the empty document in the reader test shows.
    auto list = *ensure_root_list(doc, kPagePlanKey);
    auto map = *doc.insert_object(list, doc.length(list), crdt::ObjKind::Map);
    EXPECT_TRUE(doc.put(map, key::kId, std::move(id)));
    EXPECT_TRUE(doc.put(map, key::kSourcePage, source_page));
    return map;
}

// Writes the five keys an imported page entry carries; the hash is a parameter so tests can vary
// its length and case while the other keys stay valid.
void put_import_keys(crdt::Document& doc, crdt::ObjId map, std::string hash) {
    EXPECT_TRUE(doc.put(map, key::kContentHash, std::move(hash)));
    EXPECT_TRUE(doc.put(map, key::kContentKind, std::string("image")));
    EXPECT_TRUE(doc.put(map, key::kContentPage, std::int64_t{1}));
    EXPECT_TRUE(doc.put(map, key::kPageWidthMilli, std::int64_t{1000}));
    EXPECT_TRUE(doc.put(map, key::kPageHeightMilli, std::int64_t{2000}));
}

TEST(PagePlan, SeedsOncePerDocument) {
    auto doc = seeded_document(3);
    EXPECT_EQ(plan_ids(doc), (Ids{"source-1", "source-2", "source-3"}));
    // Seeding sets a flag in the meta map; the second call below, with more pages, leaves the
    // three entries as they are.
    EXPECT_EQ(get_flag(doc, *ensure_meta(doc), kPlanSeededKey), true);
    seed_page_plan(doc, 5);  // a collaborator with a longer PDF does not reseed
    EXPECT_EQ(plan_ids(doc).size(), 3u);

    // Zero pages still seeds one entry, so the expected plan is just source-1.
    EXPECT_EQ(plan_ids(seeded_document(0)), Ids{"source-1"});

    // Pages imported before any PDF was opened stay first.
    crdt::Document imported_first;
    // The import goes into an empty document, and the later seed adds its source pages after it.
    apply_action(imported_first, ImportPages{std::nullopt, {PagePlanEntry{"import-a", 1, imported()}}});
    seed_page_plan(imported_first, 2);
    EXPECT_EQ(plan_ids(imported_first), (Ids{"import-a", "source-1", "source-2"}));
}

TEST(PagePlan, ReaderSkipsMalformedTombstonedAndRepeatedEntries) {
    crdt::Document doc;
    // Source page 0 is expected to be rejected, as is the float page below; of all these maps only
    // the first "keep" and "image" survive the read.
    raw_entry(doc, "zero", 0);
    raw_entry(doc, "keep", 1);
    // One character short of 64, so the whole entry is expected to be dropped.
    put_import_keys(doc, raw_entry(doc, "short-hash", 1), std::string(63, 'a'));
    // Uppercase hex of the full length is accepted, as plan[1] shows below.
    put_import_keys(doc, raw_entry(doc, "image", 1), std::string(64, 'A'));
    // Only the hash is set and the other import keys are missing, so this entry is dropped.
    auto partial = raw_entry(doc, "partial", 1);
    ASSERT_TRUE(doc.put(partial, key::kContentHash, std::string(64, 'a')));
    // Inserted at index 0, ahead of every other entry, with a floating-point source page, which
    // the reader rejects.
    auto float_page = *doc.insert_object(*ensure_root_list(doc, kPagePlanKey), 0, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(float_page, key::kId, std::string("float")));
    ASSERT_TRUE(doc.put(float_page, key::kSourcePage, 1.0));
    // A second map with an id already seen is skipped, and the earlier one is kept.
    raw_entry(doc, "keep", 2);
    raw_entry(doc, "dead", 1);
    // Marking an id true in the root tombstones map hides its entry from the read even though its
    // map stays in the list.
    auto tombstones = *doc.put_object(crdt::kRoot, kTombstonesKey, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(tombstones, "dead", true));

    auto plan = read_page_plan(doc);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0], (PagePlanEntry{"keep", 1, std::nullopt}));
    EXPECT_EQ(plan[1].id, "image");
    EXPECT_EQ(plan[1].imported, (ImportedPage{std::string(64, 'A'), "image", 1, 1000, 2000}));

    // Positions are one-based over the read plan: 0 and 3 fall outside its two entries, and 2 is
    // image.
    EXPECT_EQ(page_id_at(doc, 0), std::nullopt);
    EXPECT_EQ(page_id_at(doc, 2), "image");
    EXPECT_EQ(page_id_at(doc, 3), std::nullopt);
    EXPECT_EQ(position_of(doc, "image"), 2u);
    EXPECT_EQ(position_of(doc, "dead"), std::nullopt);
    EXPECT_TRUE(is_tombstoned(doc, "dead"));
    EXPECT_FALSE(is_tombstoned(doc, "keep"));

    // A later move removes every map with the id, then re-inserts one.
    apply_action(doc, MovePagePlan{"keep", "image"});
    // Before the move the list held two maps with id keep; afterwards a single keep follows image.
    EXPECT_EQ(plan_ids(doc), (Ids{"image", "keep"}));
}

TEST(PagePlan, BackfillBindsItemsWhosePageExists) {
    auto doc = seeded_document(2);
    auto list = *ensure_root_list(doc, kAnnotationsKey);
    auto no_page = *doc.insert_object(list, 0, crdt::ObjKind::Map);
    auto page5 = *doc.insert_object(list, 1, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(page5, key::kPage, std::int64_t{5}));
    auto bound = *doc.insert_object(list, 2, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(bound, key::kPage, std::int64_t{2}));
    ASSERT_TRUE(doc.put(bound, key::kPageId, std::string("elsewhere")));

    // The map with no page is expected to bind as page 1 to source-1; page 5 has no entry in a
    // two-page plan and gets no id; an id already stored is left alone.
    backfill_page_ids(doc);
    EXPECT_EQ(get_text(doc, no_page, key::kPageId), "source-1");
    EXPECT_EQ(get_text(doc, page5, key::kPageId), std::nullopt);
    EXPECT_EQ(get_text(doc, bound, key::kPageId), "elsewhere");
}

TEST(PagePlanSync, SeedsShowsAndStaysQuietUntilSomethingChanges) {
    crdt::Document doc;
    PagePlanSyncState state;
    // Three source pages; the second field is true here, and the test without a renderer passes
    // false.
    const PagePlanSyncInput input{3, true};
    // The first call on an empty document seeds the plan and reports it as both synced and
    // changed, storing the three entries in state.
    auto first = sync_page_plan(state, doc, input);
    EXPECT_TRUE(first.synced);
    EXPECT_TRUE(first.plan_changed);
    ASSERT_TRUE(first.displayed);
    EXPECT_EQ(first.displayed->size(), 3u);
    EXPECT_EQ(state.plan.size(), 3u);

    // Nothing in the document changed since the last call, so the call reports neither flag.
    auto quiet = sync_page_plan(state, doc, input);
    EXPECT_FALSE(quiet.synced);
    EXPECT_FALSE(quiet.plan_changed);

    apply_action(doc, highlight("a", 1));  // the document changed, the plan did not
    auto unchanged = sync_page_plan(state, doc, input);
    // Synced but not changed: the call reads the document again and finds the same plan.
    EXPECT_TRUE(unchanged.synced);
    EXPECT_FALSE(unchanged.plan_changed);

    apply_action(doc, MovePagePlan{"source-3", std::nullopt});
    // With no anchor the moved entry goes to the front, and the cached plan in state must show it
    // there.
    auto moved = sync_page_plan(state, doc, input);
    EXPECT_TRUE(moved.plan_changed);
    EXPECT_EQ(state.plan.front().id, "source-3");
}

TEST(PagePlanSync, WithoutARendererMapsSourcePagesOrExplains) {
    auto doc = seeded_document(4);
    apply_action(doc, DuplicatePagePlan{"source-2", "page-x", 2, std::nullopt});
    PagePlanSyncState state;
    // Without a renderer each entry maps to a page of the local file, and no status is set when
    // every entry does.
    auto shown = sync_page_plan(state, doc, {4, false});
    ASSERT_TRUE(shown.displayed);
    EXPECT_EQ(shown.status, std::nullopt);
    EXPECT_EQ((*shown.displayed)[2], (DisplayedPage{3, 2}));  // the copy shows source page 2 again

    // A collaborator's plan needs page 5 of a 4-page local file.
    crdt::Document longer = seeded_document(5);
    PagePlanSyncState other;
    // An entry past the local file's 4 pages yields the status message and no displayed pages; the
    // new state's shown list stays empty and no change is reported.
    auto missing = sync_page_plan(other, longer, {4, false});
    EXPECT_EQ(missing.status, std::string(kMissingSourcePagesMessage));
    EXPECT_FALSE(missing.displayed);
    EXPECT_FALSE(missing.plan_changed);
    EXPECT_TRUE(other.shown.empty());

    // Four sources, the copy and this import make six entries; the import has no local source
    // page, so its displayed page holds nullopt and the status asks for a renderer.
    apply_action(doc, ImportPages{std::nullopt, {PagePlanEntry{"import-a", 1, imported()}}});
    auto with_import = sync_page_plan(state, doc, {4, false});
    EXPECT_EQ(with_import.status, std::string(kImportedNeedRendererMessage));
    ASSERT_TRUE(with_import.displayed);
    EXPECT_EQ(with_import.displayed->size(), 6u);
    EXPECT_EQ(with_import.displayed->back(), (DisplayedPage{6, std::nullopt}));
}

}  // namespace
}  // namespace pdf_viewer::document
