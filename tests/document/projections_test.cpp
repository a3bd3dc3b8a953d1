/*
 * Tests the projections that read annotations, signatures and comments out of the CRDT document
 * into plain structs. Raw maps are appended straight to the root lists, so the readers meet
 * missing keys, values of the wrong kind and stray elements that are not maps, and the tests pin
 * the default each reader falls back on. Other cases fix how comments are ordered by their created
 * value, the ids given to replies, and how a stored page resolves through the page plan.
 */
#include <gtest/gtest.h>

#include "review_fixture.h"

namespace pdf_viewer::document {
namespace {

using namespace testing;

// Appends an empty map at the end of the named root list, creating the list if needed, and returns
// it for the test to fill.
crdt::ObjId append_raw(crdt::Document& doc, std::string_view root_key) {
    auto list = *ensure_root_list(doc, root_key);
    return *doc.insert_object(list, doc.length(list), crdt::ObjKind::Map);
}

TEST(Projections, FallBackToDefaultsForMissingOrMalformedValues) {
    crdt::Document doc;
    auto circle = append_raw(doc, kAnnotationsKey);
    ASSERT_TRUE(doc.put(circle, key::kKind, std::string("circle")));
    ASSERT_TRUE(doc.put(circle, key::kX, std::int64_t{10}));
    ASSERT_TRUE(doc.put(circle, key::kColor, std::string("Green")));
    ASSERT_TRUE(doc.put(circle, key::kPage, 2.0));  // a float page reads as absent
    auto ink = append_raw(doc, kAnnotationsKey);
    ASSERT_TRUE(doc.put(ink, key::kKind, std::string("ink")));
    ASSERT_TRUE(doc.put(ink, key::kPage, std::uint64_t{4}));  // another writer's unsigned page
    ASSERT_TRUE(doc.insert(*ensure_root_list(doc, kAnnotationsKey), 2, std::string("not a map")));

    // The string element is not a map and is skipped, leaving two. The circle map is expected to
    // read as NoteGeom{10, 0}, keeping its x and defaulting y; its capitalised colour falls back
    // to yellow, its float page to 1 and its missing id to an empty string.
    auto annotations = read_annotations(doc);
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0].geom, (AnnoGeom{NoteGeom{10, 0}}));
    EXPECT_EQ(annotations[0].color, AnnoColor::Yellow);
    EXPECT_EQ(annotations[0].page, 1u);
    EXPECT_EQ(annotations[0].id, "");
    // The ink map has no strokes key, so its geometry is an empty InkGeom, and the unsigned page 4
    // is accepted as a page.
    EXPECT_EQ(annotations[1].geom, (AnnoGeom{InkGeom{}}));
    EXPECT_EQ(annotations[1].page, 4u);

    // A signature with only an id takes the defaults checked below: page 1, x 0, a 180 by 56 box
    // and no strokes.
    auto signature = append_raw(doc, kSignaturesKey);
    ASSERT_TRUE(doc.put(signature, key::kId, std::string("s")));
    auto drawn = append_raw(doc, kSignaturesKey);
    ASSERT_TRUE(doc.put(drawn, key::kInk, std::string("drawn")));
    // Semicolons split strokes and spaces split points, so this reads as two strokes of two points
    // and one point.
    ASSERT_TRUE(doc.put(drawn, key::kStrokes, std::string("1,1 2,2;3,3")));
    auto signatures = read_signatures(doc);
    ASSERT_EQ(signatures.size(), 2u);
    EXPECT_EQ(signatures[0].page, 1u);
    EXPECT_EQ(signatures[0].x, 0.0);
    EXPECT_EQ(signatures[0].w, 180.0);
    EXPECT_EQ(signatures[0].h, 56.0);
    EXPECT_EQ(signatures[0].strokes, std::nullopt);
    EXPECT_EQ(signatures[1].strokes, (std::vector<Stroke>{{{1, 1}, {2, 2}}, {{3, 3}}}));

    auto comment = append_raw(doc, kCommentsKey);
    // The replies key holds text rather than a list, so it reads as no replies, while created,
    // resolved and anno fall back to 0, false and empty.
    ASSERT_TRUE(doc.put(comment, key::kReplies, std::string("not a list")));
    auto comments = read_comments(doc);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].created, 0);
    EXPECT_FALSE(comments[0].resolved);
    EXPECT_FALSE(comments[0].anno);
    EXPECT_TRUE(comments[0].replies.empty());

    // A document with no root lists yields empty projections rather than failing.
    crdt::Document empty;
    EXPECT_TRUE(read_projections(empty).annotations.empty());
}

TEST(Projections, CommentsSortStablyByCreated) {
    crdt::Document doc;
    // Two comments share created 0, and the expected order keeps zero-a before zero-b as they were
    // written, so ties stay in list order.
    for (auto [id, created] : {std::pair{"seven", 7}, {"five", 5}, {"zero-a", 0}, {"zero-b", 0}}) {
        auto map = append_raw(doc, kCommentsKey);
        ASSERT_TRUE(doc.put(map, key::kId, std::string(id)));
        ASSERT_TRUE(doc.put(map, key::kCreated, std::int64_t{created}));
    }
    std::vector<std::string> order;
    for (const auto& c : read_comments(doc)) order.push_back(c.id);
    EXPECT_EQ(order, (std::vector<std::string>{"zero-a", "zero-b", "five", "seven"}));
}

TEST(Projections, RepliesGetLegacyIdsAndDropRepeats) {
    crdt::Document doc;
    auto comment = append_raw(doc, kCommentsKey);
    ASSERT_TRUE(doc.put(comment, key::kId, std::string("c1")));
    auto replies = *doc.put_object(comment, key::kReplies, crdt::ObjKind::List);
    // The first reply has no id; the reader is expected to give it one built from the comment id
    // and the reply map's object id.
    auto anonymous = *doc.insert_object(replies, 0, crdt::ObjKind::Map);
    // Both remaining replies share the id r; only the first, with body 1, is expected to survive
    // the read.
    for (std::size_t i = 1; i <= 2; ++i) {
        auto reply = *doc.insert_object(replies, i, crdt::ObjKind::Map);
        ASSERT_TRUE(doc.put(reply, key::kId, std::string("r")));
        ASSERT_TRUE(doc.put(reply, key::kBody, "body " + std::to_string(i)));
    }
    auto read = read_comments(doc)[0].replies;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, "legacy:c1:" + doc.object_id_text(anonymous));
    EXPECT_EQ(read[1].body, "body 1");
}

TEST(Projections, PagesResolveThroughThePlan) {
    auto doc = seeded_document(3);
    auto comment = append_raw(doc, kCommentsKey);
    // Page 1 is stored but the page id names source-3, so the plan's position 3 wins.
    ASSERT_TRUE(doc.put(comment, key::kPage, std::int64_t{1}));
    ASSERT_TRUE(doc.put(comment, key::kPageId, std::string("source-3")));
    auto stale = append_raw(doc, kCommentsKey);
    ASSERT_TRUE(doc.put(stale, key::kPage, std::int64_t{2}));
    ASSERT_TRUE(doc.put(stale, key::kPageId, std::string("gone")));
    auto comments = read_comments(doc);
    EXPECT_EQ(comments[0].page, 3u);
    EXPECT_EQ(comments[1].page, 2u);  // an entry no longer in the plan keeps the stored page

    // The highlight on page 2 binds to source-2; moving that entry to the front makes the
    // annotation read as page 1.
    apply_action(doc, highlight("a", 2));
    apply_action(doc, MovePagePlan{"source-2", std::nullopt});
    EXPECT_EQ(read_annotations(doc)[0].page, 1u);
}

}  // namespace
}  // namespace pdf_viewer::document
