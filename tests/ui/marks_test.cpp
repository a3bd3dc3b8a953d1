/*
 * Draws annotations and signatures through draw_page_marks and draw_signature_content onto a white
 * Offscreen canvas, and judges the marks by sampling or counting pixels. The helpers wrap marks
 * into a PageMarks with the page origin at pixel (0, 0), so page units map to pixels by the zoom
 * alone.
 */
#include <gtest/gtest.h>

#include "tests/ui/offscreen.h"
#include "ui/marks.h"

namespace pdf_viewer::ui {
namespace {

using testing::Offscreen;
using testing::Rgb;

document::Annotation annotation(std::string id, document::AnnoGeom geom) {
    document::Annotation a;
    a.id = std::move(id);
    a.geom = std::move(geom);
    // Every test annotation is blue, so its pixels stand clearly apart from the white ground.
    a.color = document::AnnoColor::Blue;
    return a;
}

// Draws the given annotations at `zoom`; `selected` names the annotation id to draw as selected.
void draw(Offscreen& out, std::vector<const document::Annotation*> annotations, double zoom,
          std::optional<std::string> selected = std::nullopt) {
    PageMarks marks;
    marks.annotations = std::move(annotations);
    marks.selected_annotation = std::move(selected);
    draw_page_marks(out.scene(), out.text(), out.theme(), marks, {0, 0}, zoom);
}

// A pixel counts as white only when all three channels are above 245, so near-white edge pixels
// are not taken for a mark.
bool is_white(Rgb c) { return c.r > 245 && c.g > 245 && c.b > 245; }

TEST(Marks, NoteMarkersGrowWithTheZoomButNeverBelow16Pixels) {
    struct Case {
        double zoom;
        int side;
    };
    // The side is 44 pixels at zoom 2, which is 22 page units; at zoom 0.5 that would be 11, so
    // the expected side there is the 16-pixel floor.
    for (const Case c : {Case{0.5, 16}, Case{2.0, 44}}) {
        SCOPED_TRACE(c.zoom);
        Offscreen out(200, 200);
        const auto note = annotation("n", document::NoteGeom{20, 20});
        draw(out, {&note}, c.zoom);
        // The note sits at page (20, 20), so its top-left pixel is 10 at zoom 0.5 and 40 at zoom
        // 2.
        const int left = int(20 * c.zoom);
        // The checks probe just inside the left edge at mid-height, near the top-right corner, and
        // just past the right edge; at zoom 2 these are pixels (41, 62), (82, 42) and (86, 62).
        EXPECT_FALSE(is_white(out.pixel(left + 1, left + c.side / 2)));
        EXPECT_FALSE(is_white(out.pixel(left + c.side - 2, left + 2)));
        EXPECT_TRUE(is_white(out.pixel(left + c.side + 2, left + c.side / 2)));
    }
}

TEST(Marks, ASelectedHighlightShowsCornerHandles) {
    // The highlight spans x 40..120 and y 40..60, so its corners are at (40, 40) and (120, 60).
    const auto h = annotation("h", document::HighlightGeom{40, 40, 80, 20});
    auto handle_pixels = [&](std::optional<std::string> selected) {
        Offscreen out(200, 200);
        draw(out, {&h}, 1.0, std::move(selected));
        // The accent-edged handle squares straddle the corners.
        return out.non_white(35, 35, 39, 39) + out.non_white(121, 61, 125, 65);
    };
    // The sampled squares, x 35..38 and x 121..124, lie just outside the highlight, so only
    // handles can ink them; with nothing selected they stay white.
    EXPECT_EQ(handle_pixels(std::nullopt), 0);
    EXPECT_GT(handle_pixels("h"), 8);
}

TEST(Marks, InkNeedsTwoPoints) {
    Offscreen one(120, 120), two(120, 120);
    // An ink stroke of one point draws nothing at all, while the diagonal from (30, 30) to (90,
    // 90) must leave more than 100 non-white pixels.
    const auto dot = annotation("a", document::InkGeom{{{30, 30}}});
    const auto line = annotation("b", document::InkGeom{{{30, 30}, {90, 90}}});
    draw(one, {&dot}, 1.0);
    draw(two, {&line}, 1.0);
    EXPECT_EQ(one.non_white(0, 0, 120, 120), 0);
    EXPECT_GT(two.non_white(0, 0, 120, 120), 100);
}

TEST(Marks, ABlankTypedSignatureReadsSignature) {
    Offscreen blank(240, 80), named(240, 80);
    const kesa_ui::Rect area{10, 10, 230, 60};
    // A name made only of spaces must be drawn exactly like the word "Signature"; the loop below
    // compares the red channel on a 3-pixel grid.
    draw_signature_content(blank.scene(), blank.text(), area, std::nullopt, "  ", kSignatureInk);
    draw_signature_content(named.scene(), named.text(), area, std::nullopt, "Signature", kSignatureInk);
    // This check rules out both drawings being blank, which would also make them match.
    EXPECT_GT(blank.non_white(0, 0, 240, 80), 50);
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 240; x += 3) ASSERT_EQ(blank.pixel(x, y).r, named.pixel(x, y).r) << x << "," << y;
}

TEST(Marks, AContentAreaOnePixelHighDrawsNoContent) {
    Offscreen out(240, 80);
    const std::vector<document::Stroke> strokes{{{0, 0}, {1, 1}}};
    // Both content areas are 1 pixel high, at y 10..11 and y 20..21; neither the strokes nor the
    // typed name may leave any ink.
    draw_signature_content(out.scene(), out.text(), {10, 10, 230, 11}, strokes, "Ana", kSignatureInk);
    draw_signature_content(out.scene(), out.text(), {10, 20, 230, 21}, std::nullopt, "Ana", kSignatureInk);
    EXPECT_EQ(out.non_white(0, 0, 240, 80), 0);
}


// Over page text the signer's name and date sit on a nearly opaque ground:
// beside the labels the text under them shows only faintly, while the
// labels themselves stay dark.
TEST(Marks, SignatureLabelsReadOverPageText) {
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        Offscreen out(int(220 * zoom), int(90 * zoom));
        // Black rules two pixels apart stand in for lines of page text.
        for (int y = 0; y < int(90 * zoom); y += 4)
            out.scene().fill_rect({0, double(y), 220 * zoom, double(y + 2)}, kesa_ui::Color{0, 0, 0, 1});
        // The signature is placed at page (20, 10) with an empty stroke list, so only its box and
        // its name and date labels are drawn.
        document::Signature s;
        s.page = 1;
        s.x = 20;
        s.y = 10;
        s.signer = "Ada";
        s.date = "2024-05-17";
        s.strokes = std::vector<document::Stroke>{};
        PageMarks marks;
        marks.signatures = {&s};
        draw_page_marks(out.scene(), out.text(), out.theme(), marks, {0, 0}, zoom);
        // Page units: the labels' block spans 48..64 down; "Ada" and the
        // date end well before x 150, the box at 200.
        const auto at = [&](double v) { return int(v * zoom); };
        // Beside the labels, at x 150..190, any pixel whose darkest channel is under 200 would be
        // a black rule showing through the ground.
        const int darkest_beside = out.count(at(150), at(48), at(190), at(64), [](Rgb c) {
            return std::min({c.r, c.g, c.b}) < 200;
        });
        EXPECT_EQ(darkest_beside, 0) << "page text shows through the ground";
        // The count starts 8 pixels right of the box's left edge and keeps only bluish pixels,
        // with red below 140 and blue above red, which the pure black rules can never be.
        const int label_ink = out.count(at(20) + 8, at(48), at(60), at(64), [](Rgb c) {
            return c.r < 140 && c.b > c.r;  // the name's slate ink, not the black rules
        });
        EXPECT_GT(label_ink, 10);
    }
}

}  // namespace
}  // namespace pdf_viewer::ui
