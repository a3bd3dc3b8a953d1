// The drawing a save makes of each mark, in page space, before any PDF
// library sees it: the window's shapes at zoom 1.

#include "engine/mark_drawing.h"

#include <gtest/gtest.h>

#include "engine/handwriting.h"
#include "engine/mark_content.h"
#include "engine/text_encoding.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using Kind = PathSegment::Kind;

// Half the text size per character.
double half_size_each(std::string_view text, TextWeight, double size) {
    // Counts code points, not bytes, so a size-9 "Top" is 13.5 points wide and an ellipsis counts
    // as one character.
    return 0.5 * size * double(code_points_from_utf8(text).size());
}

// Lays marks out on a 612 x 792 page. The set holds pointers into the argument vectors, which
// outlive the call, and comments reach the drawing only through note_texts_of.
std::vector<DrawOp> draw(const std::vector<document::Annotation>& annotations,
                         const std::vector<document::Signature>& signatures = {},
                         const std::vector<document::Comment>& comments = {},
                         HandwritingOutline handwriting = nullptr) {
    PageMarkSet set;
    set.page = {612, 792};
    for (const auto& a : annotations) set.annotations.push_back(&a);
    for (const auto& s : signatures) set.signatures.push_back(&s);
    return mark_drawing(set, note_texts_of(comments), half_size_each, handwriting);
}

// Keeps the draw ops of one kind, copied and in the order they were drawn.
template <class Op>
std::vector<Op> ops_of(const std::vector<DrawOp>& ops) {
    std::vector<Op> found;
    for (const auto& op : ops)
        if (const auto* o = std::get_if<Op>(&op)) found.push_back(*o);
    return found;
}

void expect_point(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

// Quadratic curves end at the midpoints of successive points, with the
// points as controls, then a line reaches the last point.
TEST(MarkDrawing, InkIsSmoothedThroughTheMidpointsLikeTheWindow) {
    // For (0,0), (10,0), (10,10): a move to (0,0), then a curve to the midpoint (5,0), then the
    // quadratic from (5,0) through (10,0) to (10,5), raised to a cubic. Its controls lie two
    // thirds of the way towards (10,0): (5 + 10/3, 0) and (10, 5 - 10/3). A final line reaches
    // (10,10).
    auto ops = ops_of<PathOp>(draw(
        {testing::mark("i", 1, document::InkGeom{{{0, 0}, {10, 0}, {10, 10}}}, document::AnnoColor::Blue)}));
    ASSERT_EQ(ops.size(), 1u);
    const auto& s = ops[0].segments;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].kind, Kind::Move);
    EXPECT_EQ(s[1].kind, Kind::Cubic);
    expect_point(s[1].to, {5, 0}, "first midpoint");
    EXPECT_EQ(s[2].kind, Kind::Cubic);
    expect_point(s[2].c1, {5 + 10.0 / 3, 0}, "control towards (10, 0)");
    expect_point(s[2].c2, {10, 5 - 10.0 / 3}, "control from (10, 0)");
    expect_point(s[2].to, {10, 5}, "second midpoint");
    EXPECT_EQ(s[3].kind, Kind::Line);
    expect_point(s[3].to, {10, 10}, "last point");
    ASSERT_TRUE(ops[0].stroke);
    EXPECT_EQ(ops[0].stroke->width, 2.4);
    EXPECT_TRUE(ops[0].stroke->round);
    EXPECT_EQ(ops[0].stroke->color, mark_style::marker(document::AnnoColor::Blue));
    EXPECT_FALSE(ops[0].fill);

    // A single ink point and a zero-width highlight both give no op at all.
    EXPECT_TRUE(draw({testing::mark("dot", 1, document::InkGeom{{{5, 5}}})}).empty())
        << "one point draws nothing";
    EXPECT_TRUE(draw({testing::mark("flat", 1, document::HighlightGeom{5, 5, 0, 10})}).empty());
}

TEST(MarkDrawing, NoteMarkerAndItsFirstCommentBesideIt) {
    // The note at (100,200) draws a 22-point square that reaches (122,222). Its outline starts 3
    // points before the top-right corner, where the arc begins. Three lines, a move and a line
    // each, make the six segments and run from 0.2 to 0.8 of the width, for example 100 + 0.2 x 22
    // = 104.4.
    const auto note = testing::mark("n", 1, document::NoteGeom{100, 200}, document::AnnoColor::Pink);
    struct Case {
        const char* name;
        std::vector<document::Comment> comments;
        std::vector<std::pair<std::string, double>> lines;  // text and baseline
    };
    // Text starts at x 126, which is the marker's right edge 122 plus 4. The first baseline is
    // 216.5, and each further line is 10.8 lower, 1.2 times size 9. A blank comment shows nothing,
    // only the first comment is shown, it is trimmed, and "\r\n" splits it into two lines.
    const std::vector<Case> cases{
        {"no comment", {}, {}},
        {"blank comment", {testing::comment("n", " \n\t", 1)}, {}},
        {"first of two",
         {testing::comment("n", "  First  ", 1), testing::comment("n", "Second", 2)},
         {{"First", 216.5}}},
        {"two lines",
         {testing::comment("n", "Top\r\nBottom", 1)},
         {{"Top", 216.5}, {"Bottom", 216.5 + 10.8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ops = draw({note}, {}, c.comments);
        const auto paths = ops_of<PathOp>(ops);
        ASSERT_EQ(paths.size(), 3u) << "square, fold, lines";
        EXPECT_EQ(paths[0].fill, mark_style::marker(document::AnnoColor::Pink));
        expect_point(paths[0].segments.front().to, {122 - 3, 200},
                     "square starts after the top-right corner's arc");
        expect_point(paths[1].segments[1].to, {122, 222}, "fold reaches the bottom-right corner");
        ASSERT_EQ(paths[2].segments.size(), 6u);
        expect_point(paths[2].segments[0].to, {104.4, 200 + 0.32 * 22}, "first line starts");
        expect_point(paths[2].segments[5].to, {117.6, 200 + 0.68 * 22}, "last line ends");
        const auto texts = ops_of<TextOp>(ops);
        ASSERT_EQ(texts.size(), c.lines.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.lines[i].first);
            expect_point(texts[i].baseline, {126, c.lines[i].second}, "beside the marker");
            EXPECT_EQ(texts[i].size, 9);
        }
    }
}

// Drops spaces and newlines, so text that wrapping broke into lines still compares equal to its
// body.
std::string without_spaces(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\n') kept += c;
    return kept;
}

// Wherever a note lies, its text stays inside the page, 8 points from the
// edges: wrapped at 216 points at most, set left of the marker near the
// right edge, raised near the foot; only a text longer than the page can
// hold loses lines, and says so with an ellipsis.
TEST(MarkDrawing, NoteTextStaysInsideThePage) {
    // 120 repeats, about 7,800 characters, can't fit on one page, so this case must lose lines.
    const std::string sentence = "Check the totals against the north office figures before Friday";
    std::string essay;
    for (int i = 0; i < 120; ++i) essay += sentence + " ";
    struct Case {
        const char* name;
        document::NoteGeom at;
        std::string body;
        enum class Side { Right, Left } side;
        bool complete = true;
    };
    using Side = Case::Side;
    const std::vector<Case> cases{
        {"mid page", {100, 200}, sentence + " " + sentence, Side::Right},
        {"at the right edge", {575, 300}, sentence, Side::Left},
        {"in the bottom right corner", {580, 765}, "Totals\n" + sentence + "\nThen sign", Side::Left},
        {"at the foot", {100, 780}, sentence + " " + sentence + " " + sentence, Side::Right},
        {"one long word", {100, 200}, std::string(100, 'x'), Side::Right},
        {"longer than the page", {100, 100}, essay, Side::Right, false},
    };
    // Font ascent and descent at size 9, used to check each line's whole height against the
    // margins.
    const double ascent = 0.96875 * 9, descent = 0.241477 * 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = ops_of<TextOp>(draw({testing::mark("n", 1, c.at)}, {}, {testing::comment("n", c.body, 1)}));
        ASSERT_FALSE(texts.empty());
        std::string shown;
        for (const TextOp& t : texts) {
            const double width = half_size_each(t.text, t.weight, t.size);
            // At 4.5 points per character, the 216-point wrap holds at most 48 characters per
            // line.
            EXPECT_LE(width, 216) << t.text;
            EXPECT_GE(t.baseline.x, 8) << t.text;
            // 604 and 784 are the page's 612 and 792 less the 8-point margin.
            EXPECT_LE(t.baseline.x + width, 604) << t.text;
            EXPECT_GE(t.baseline.y - ascent, 8) << t.text;
            EXPECT_LE(t.baseline.y + descent, 784) << t.text;
            // On the right, the text starts 26 past the note's x: the 22-point marker plus a
            // 4-point gap. On the left, it ends at least 4 before the marker.
            if (c.side == Side::Right)
                EXPECT_EQ(t.baseline.x, c.at.x + 26) << t.text;
            else
                EXPECT_LE(t.baseline.x + width, c.at.x - 4) << t.text;
            shown += t.text;
        }
        for (std::size_t i = 1; i < texts.size(); ++i)
            EXPECT_NEAR(texts[i].baseline.y - texts[i - 1].baseline.y, 10.8, 1e-9) << "lines follow each other";
        if (c.complete) {
            EXPECT_EQ(without_spaces(shown), without_spaces(c.body));
        } else {
            // Only the first 200 non-space characters are compared, because the shown text ends in
            // an ellipsis rather than the essay's own characters.
            EXPECT_TRUE(texts.back().text.ends_with("\u2026"));
            EXPECT_TRUE(without_spaces(essay).starts_with(without_spaces(shown).substr(0, 200)));
        }
    }
}

// Stands in for the handwriting outline. It records the area's top-left and bottom-right corners,
// then a move whose x is the text's byte length, so the test can read what it was asked to write.
std::vector<PathSegment> record_area(std::string_view text, double x0, double y0, double x1, double y1) {
    return {{Kind::Move, {x0, y0}, {}, {}},
            {Kind::Line, {x1, y1}, {}, {}},
            {Kind::Move, {double(text.size()), 0}, {}, {}}};
}

TEST(MarkDrawing, SignatureFrameContentAndLabels) {
    // The box is at (100,300) and is 200 x 100. The second stroke has one point.
    auto drawn = testing::signature("d", 1, 100, 300, "Ada",
                                    std::vector<document::Stroke>{{{0, 0}, {1.4, -0.2}}, {{0.5, 0.5}}});
    drawn.w = 200;
    drawn.h = 100;
    auto typed = testing::signature("t", 1, 100, 300, "   ");
    typed.w = 200;
    typed.h = 100;
    // The content area: 12..188 across, 10..56 down, from the box's corner.
    const auto drawn_ops = draw({}, {drawn});
    const auto drawn_paths = ops_of<PathOp>(drawn_ops);
    // The four paths, in order: label ground, frame, strokes, baseline.
    ASSERT_EQ(drawn_paths.size(), 4u) << "label ground, frame, strokes, baseline";
    // The labels' ground: nearly opaque white from just under the baseline
    // to just under the date, 3 points beyond the insets.
    const double date_bottom = 365 + (0.96875 + 0.241477) * (8.5 + 7.5) + 2;
    EXPECT_EQ(drawn_paths[0].fill, (Rgba{255, 255, 255, 217}));
    EXPECT_FALSE(drawn_paths[0].stroke);
    // Close segments are skipped, so only the points of drawing segments enter the ground's
    // bounds.
    double gx0 = 1e9, gy0 = 1e9, gx1 = -1e9, gy1 = -1e9;
    for (const PathSegment& s : drawn_paths[0].segments) {
        if (s.kind == Kind::Close) continue;
        gx0 = std::min(gx0, s.to.x), gy0 = std::min(gy0, s.to.y);
        gx1 = std::max(gx1, s.to.x), gy1 = std::max(gy1, s.to.y);
    }
    // The ground reaches 3 points past the 108 and 292 insets and 1.5 points above and below the
    // labels.
    expect_point({gx0, gy0}, {105, 363.5}, "ground's top-left");
    expect_point({gx1, gy1}, {295, date_bottom + 1.5}, "ground's bottom-right");
    EXPECT_EQ(drawn_paths[1].fill, mark_style::with_alpha(mark_style::kAccent, 16));
    EXPECT_EQ(drawn_paths[1].stroke->color, mark_style::with_alpha(mark_style::kAccent, 150));
    const auto& stroke = drawn_paths[2].segments;
    ASSERT_EQ(stroke.size(), 2u) << "a one-point stroke is left out";
    // Stroke points map into the 112..288 by 310..356 area and are clamped there. Plain scaling
    // would put the x of (1.4, -0.2) at 358.4, yet it lands on 288. The width, 2.76, is 0.06 times
    // the area's height of 46.
    expect_point(stroke[0].to, {112, 310}, "stroke start");
    expect_point(stroke[1].to, {288, 310}, "(1.4, -0.2) is the area's top-right corner");
    EXPECT_DOUBLE_EQ(drawn_paths[2].stroke->width, 2.76) << "0.06 of the area's height";
    expect_point(drawn_paths[3].segments[0].to, {108, 362}, "baseline from the left inset");
    expect_point(drawn_paths[3].segments[1].to, {292, 362}, "to the right inset");

    const auto texts = ops_of<TextOp>(drawn_ops);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Ada");
    EXPECT_EQ(texts[0].weight, TextWeight::Bold);
    EXPECT_EQ(texts[0].size, 8.5);
    expect_point(texts[0].baseline, {108, 365 + 0.96875 * 8.5}, "name under the line");
    // 184 is the width between the insets, 292 - 108.
    EXPECT_EQ(texts[0].max_width, 184);
    EXPECT_EQ(texts[1].text, "Signed 2024-05-17");
    EXPECT_EQ(texts[1].size, 7.5);
    expect_point(texts[1].baseline, {108, 365 + (0.96875 + 0.241477) * 8.5 + 2 + 0.96875 * 7.5},
                 "date under the name");

    // A blank typed name goes to the outline as text, filled with signature ink over the whole
    // content area. The recorded length, 9, is that of "Signature".
    const auto typed_paths = ops_of<PathOp>(draw({}, {typed}, {}, record_area));
    ASSERT_EQ(typed_paths.size(), 4u);
    EXPECT_EQ(typed_paths[2].fill, mark_style::kSignatureInk);
    expect_point(typed_paths[2].segments[0].to, {112, 310}, "area's top-left");
    expect_point(typed_paths[2].segments[1].to, {288, 356}, "area's bottom-right");
    EXPECT_EQ(typed_paths[2].segments[2].to.x, 9) << "a blank name is written \"Signature\"";
}

TEST(MarkDrawing, HandwritingSizeFollowsTheContentHeight) {
    // The three pairs pin the mapping from content height to size. 46 is the content height of the
    // 100-high signature above, which gets size 30.
    for (auto [height, size] : {std::pair{5.0, 9.0}, {20.0, 17.0}, {46.0, 30.0}})
        EXPECT_DOUBLE_EQ(handwriting_size(height), size);
}

TEST(MarkDrawing, AnnotationsComeBeforeSignatures) {
    // The highlight's fill comes first even though signatures are given separately, so every
    // annotation is drawn before any signature.
    const auto ops = draw({testing::mark("h", 1, document::HighlightGeom{0, 0, 10, 10})},
                          {testing::signature("s", 1, 0, 0, "A")});
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(std::get<PathOp>(ops.front()).fill, mark_style::with_alpha(mark_style::kMarkers[0], 92));
}

// A signer's name wider than the signature is cut where the window's clip
// would hide the rest.
TEST(MarkDrawing, LabelsAreCutToTheirWidth) {
    // Each code point is 10 wide. A limit of 0 keeps everything. 100 fits all ten characters
    // exactly, 55 fits five (60 would pass it), and 5 fits none.
    const RunWidth ten_per_character = [](const TextRun& run, double) { return 10.0 * run.text.size(); };
    TextOp label{"Abcdefghij", TextWeight::Bold, 8.5, {0, 0}, mark_style::kLabelInk, 0};
    for (auto [max_width, kept] :
         {std::pair{0.0, "Abcdefghij"}, {100.0, "Abcdefghij"}, {55.0, "Abcde"}, {5.0, ""}}) {
        label.max_width = max_width;
        const auto runs = fitted_runs(label, ten_per_character);
        std::u32string text;
        for (const auto& run : runs) text += run.text;
        EXPECT_EQ(text, code_points_from_utf8(kept)) << max_width;
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
