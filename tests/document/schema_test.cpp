/*
 * Tests the schema helpers over the CRDT document: creating root lists and the meta map, typed
 * scalar reads, lookup by id, and the text forms of points, strokes and annotation colours. Each
 * test stores values of the wrong kind on purpose and checks that the helpers replace them or read
 * them as absent.
 */
#include <gtest/gtest.h>

#include "document/anno_color.h"
#include "document/point_text.h"
#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

TEST(Schema, EnsureRootListReplacesAValueOfAnotherKind) {
    crdt::Document doc;
    // The key holds a string, so find_list sees no list until ensure_root_list replaces it with an
    // empty one; a second call returns that same list.
    ASSERT_TRUE(doc.put(crdt::kRoot, kAnnotationsKey, std::string("oops")));
    EXPECT_FALSE(find_list(doc, crdt::kRoot, kAnnotationsKey));

    auto list = ensure_root_list(doc, kAnnotationsKey);
    ASSERT_TRUE(list);
    EXPECT_EQ(doc.length(*list), 0u);
    auto again = ensure_root_list(doc, kAnnotationsKey);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *list);

    // The same holds for meta: a list under the meta key is replaced by a map.
    ASSERT_TRUE(doc.put_object(crdt::kRoot, kMetaKey, crdt::ObjKind::List));
    auto meta = ensure_meta(doc);
    ASSERT_TRUE(meta);
    EXPECT_EQ(find_map(doc, crdt::kRoot, kMetaKey), *meta);
}

TEST(Schema, ScalarAccessorsReadOnlyTheirKinds) {
    crdt::Document doc;
    auto map = *doc.put_object(crdt::kRoot, "m", crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(map, "text", std::string("t")));
    ASSERT_TRUE(doc.put(map, "signed", std::int64_t{-3}));
    ASSERT_TRUE(doc.put(map, "unsigned", std::uint64_t{7}));
    // 2^63 does not fit a signed 64-bit value, so get_int refuses it below.
    ASSERT_TRUE(doc.put(map, "huge", std::uint64_t{1} << 63));
    ASSERT_TRUE(doc.put(map, "float", 2.5));
    ASSERT_TRUE(doc.put(map, "flag", true));
    ASSERT_TRUE(doc.put_object(map, "object", crdt::ObjKind::Map));

    EXPECT_EQ(get_text(doc, map, "text"), "t");
    EXPECT_EQ(get_text(doc, map, "signed"), std::nullopt);
    EXPECT_EQ(get_int(doc, map, "signed"), -3);
    EXPECT_EQ(get_int(doc, map, "unsigned"), 7);
    EXPECT_EQ(get_int(doc, map, "huge"), std::nullopt);  // no wrap to a negative page
    EXPECT_EQ(get_int(doc, map, "float"), std::nullopt);
    // get_number accepts both floats and integers, widening 7 to 7.0.
    EXPECT_EQ(get_number(doc, map, "float"), 2.5);
    EXPECT_EQ(get_number(doc, map, "unsigned"), 7.0);
    EXPECT_EQ(get_number(doc, map, "text"), std::nullopt);
    EXPECT_EQ(get_flag(doc, map, "flag"), true);
    EXPECT_EQ(get_flag(doc, map, "signed"), std::nullopt);
    EXPECT_EQ(get_text(doc, map, "object"), std::nullopt);
    EXPECT_EQ(get_text(doc, map, "missing"), std::nullopt);
}

TEST(Schema, FindByIdSkipsNonMapsAndNonTextIds) {
    crdt::Document doc;
    auto list = *ensure_root_list(doc, kCommentsKey);
    // Index 0 is a string and index 1 has a numeric id, so the first text id "a" sits at index 2,
    // and its duplicate at 3 is never reached.
    ASSERT_TRUE(doc.insert(list, 0, std::string("a")));
    auto numeric = *doc.insert_object(list, 1, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(numeric, key::kId, std::int64_t{1}));
    auto first = *doc.insert_object(list, 2, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(first, key::kId, std::string("a")));
    auto second = *doc.insert_object(list, 3, crdt::ObjKind::Map);
    ASSERT_TRUE(doc.put(second, key::kId, std::string("a")));

    EXPECT_EQ(find_by_id(doc, list, "a"), 2u);
    // The integer id 1 is not matched by the text "1".
    EXPECT_EQ(find_by_id(doc, list, "1"), std::nullopt);
}

TEST(PointText, FormatsWithTwoDecimals) {
    // 1.005 is expected to print as 1.00, since the nearest double lies just below 1.005.
    EXPECT_EQ(format_points({{12.5, 30}, {1.005, -2}}), "12.50,30.00 1.00,-2.00");
    EXPECT_EQ(format_points({}), "");
    EXPECT_EQ(format_strokes({{{1, 1}, {2, 2}}, {{3, 3}}}), "1.00,1.00 2.00,2.00;3.00,3.00");
}

TEST(PointText, ParsesLeniently) {
    struct Case {
        const char* text;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"1,2 x,3 4.5,6,7", {{1, 2}, {4.5, 6}}},
        {"  1,2\t\n3,4  ", {{1, 2}, {3, 4}}},
        {"1, 2", {}},          // " 2" is a second piece without a comma
        {"1,2x 5", {}},
        {"-1e2,+3", {{-100, 3}}},
        {"", {}},
    };
    // Each failure names its input. The first case drops a piece with bad text, yet the fourth is
    // expected to yield nothing at all; an exponent and a plus sign are accepted.
    for (const auto& c : cases) EXPECT_EQ(parse_points(c.text), c.points) << c.text;

    // A lone semicolon gives two empty strokes: the separator splits even around nothing.
    EXPECT_EQ(parse_strokes(";"), (std::vector<Stroke>{{}, {}}));
    EXPECT_EQ(parse_strokes("1,1 2,2;3,3"), (std::vector<Stroke>{{{1, 1}, {2, 2}}, {{3, 3}}}));
}

TEST(AnnoColors, ParseExactNamesAndFallBackToYellow) {
    EXPECT_EQ(parse_anno_color("green"), AnnoColor::Green);
    EXPECT_EQ(parse_anno_color("purple"), AnnoColor::Purple);
    // Matching is case-sensitive, so Green and the empty string both fall back to yellow.
    EXPECT_EQ(parse_anno_color("Green"), AnnoColor::Yellow);
    EXPECT_EQ(parse_anno_color(""), AnnoColor::Yellow);
    // Names are lower case and labels capitalised.
    EXPECT_EQ(anno_color_name(AnnoColor::Pink), "pink");
    EXPECT_EQ(anno_color_label(AnnoColor::Blue), "Blue");
}

}  // namespace
}  // namespace pdf_viewer::document
