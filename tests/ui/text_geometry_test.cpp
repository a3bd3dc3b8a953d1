#include <gtest/gtest.h>

#include "ui/text_geometry.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

// A layer of lines of 6-point-wide characters, 12 points high, starting at
// x 72 and y 100 + 14 × line, with a line break between lines.
engine::TextLayer layer_of(std::initializer_list<std::string_view> lines) {
    engine::TextLayer layer;
    double y = 100;
    for (std::string_view line : lines) {
        if (!layer.text.empty()) {
            layer.chars.push_back({0, 0, 0, 0, layer.text.size(), '\n'});
            layer.text.push_back('\n');
        }
        double x = 72;
        for (char c : line) {
            layer.chars.push_back({x, y, 6, 12, layer.text.size(), std::uint32_t(c)});
            layer.text.push_back(c);
            x += 6;
        }
        y += 14;
    }
    return layer;
}

TEST(TextGeometry, LinesSplitAtLineBreaksAndSpanTheirCharacters) {
    const auto layer = layer_of({"first line", "second", "third line here"});
    const auto lines = text_lines(layer);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].left, 72);
    EXPECT_DOUBLE_EQ(lines[0].right, 72 + 10 * 6);
    EXPECT_DOUBLE_EQ(lines[1].top, 114);
    EXPECT_DOUBLE_EQ(lines[1].height, 12);
    EXPECT_EQ(line_range(lines, 12), (CharRange{11, 17}));  // "second" and its line break
}

TEST(TextGeometry, TextCarriedOnBelowWithoutALineBreakStartsANewLine) {
    auto layer = layer_of({"hyphen-", "ated"});
    // Drop the break between them, as PDF text extraction does after a hyphen.
    layer.chars.erase(layer.chars.begin() + 7);
    const auto lines = text_lines(layer);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].top, 100);
    EXPECT_DOUBLE_EQ(lines[1].top, 114);
}

TEST(TextGeometry, AHighlightDragSnapsToTheLinesItCrosses) {
    const auto layer = layer_of({"first line", "second", "third line here"});
    const auto lines = text_lines(layer);
    struct Case {
        const char* name;
        Rect drag;
        std::vector<document::HighlightGeom> want;
    };
    const Case cases[] = {
        // Across the middle of line 2 only, though lines 1 and 3 lie 2 points away.
        {"along one line", {60, 118, 200, 122}, {{72, 114, 36, 12}}},
        {"cut to the drag", {84, 104, 102, 108}, {{84, 100, 18, 12}}},
        {"over two lines", {72, 106, 90, 120}, {{72, 100, 18, 12}, {72, 114, 18, 12}}},
        // 10 points below the last line: it reaches that line.
        {"just below the text", {100, 150, 130, 154}, {{100, 128, 30, 12}}},
        // Beside a line's end without overlapping it: the whole line.
        {"just right of a line", {165, 130, 175, 136}, {{72, 128, 90, 12}}},
        {"far from any text", {300, 400, 340, 420}, {{300, 400, 40, 20}}},
        // From the lower half of line 1 to the upper half of line 3: both
        // ends' lines count though the drag misses their middles.
        {"starts and ends off the middles", {80, 110, 100, 131}, {{80, 100, 20, 12}, {80, 114, 20, 12}, {80, 128, 20, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snap_highlight({c.drag.x0, c.drag.y0}, {c.drag.x1, c.drag.y1}, lines), c.want);
    }
    // Dragged upwards, the same lines.
    EXPECT_EQ(snap_highlight({100, 131}, {80, 110}, lines).size(), 3u);
}

TEST(TextGeometry, AThinDragMarksTheLineItLiesInWhenLooseBoxesOverlap) {
    // Loose character boxes: each line's box reaches 6 points into the next.
    auto layer = layer_of({"first line", "second line"});
    for (auto& c : layer.chars)
        if (c.height > 0) c.height = 20;
    const auto lines = text_lines(layer);
    ASSERT_EQ(lines.size(), 2u);
    // 2 points high, near the second line's middle (124) but inside the first's box too.
    EXPECT_EQ(snap_highlight({80, 118}, {120, 120}, lines), (std::vector<document::HighlightGeom>{{80, 114, 40, 20}}));
}

TEST(TextGeometry, SelectionRectanglesAreOnePerLine) {
    const auto layer = layer_of({"first line", "second"});
    const auto lines = text_lines(layer);
    const auto rects = range_rects(layer, lines, {6, 13});  // "line\nsec"
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Rect{72 + 36, 100, 72 + 60, 112}));
    EXPECT_EQ(rects[1], (Rect{72, 114, 72 + 18, 126}));
}

TEST(TextGeometry, CharacterAndWordUnderAPoint) {
    const auto layer = layer_of({"hello brave world"});
    const auto lines = text_lines(layer);
    EXPECT_EQ(char_at(layer, {72 + 6 * 7 + 1, 105}), 7u);
    EXPECT_FALSE(char_at(layer, {72, 90}));
    EXPECT_EQ(word_range(layer, 7), (CharRange{6, 10}));  // "brave"
    EXPECT_EQ(word_range(layer, 5), (CharRange{5, 5}));   // the space alone
    // Dragging past the end of a line picks its last character.
    EXPECT_EQ(char_near(layer, lines, {500, 105}), 16u);
}

}  // namespace
}  // namespace pdf_viewer::ui
