// The viewer driven headless through the window's own event entry point:
// zoom and pages from the keyboard, marks made with the tools and stored in
// the shared review, selection, the context menu and Escape.

#include <gtest/gtest.h>

#include "tests/app/viewer_fixture.h"

namespace pdf_viewer::app {
namespace {

using testing::Viewer;

// Counts annotations whose geometry variant holds the alternative at position `kind`; with the
// constants below, 0 is a highlight, 1 ink and 2 a note, the same types the tests read with
// std::get.
std::size_t count_kind(const document::Projections& review, std::size_t kind) {
    return std::size_t(std::count_if(review.annotations.begin(), review.annotations.end(),
                                     [&](const document::Annotation& a) { return a.geom.index() == kind; }));
}
constexpr std::size_t kHighlight = 0, kInk = 1, kNote = 2;

TEST(Viewer, ZoomKeysReturnToTheStartZoomAndLeaveItCustom) {
    Viewer v;
    const double start = v.app().view().viewport.zoom();
    EXPECT_EQ(v.app().view().zoom_mode.kind, ui::ZoomModeKind::FitPage);
    // The + key multiplies the zoom by 1.15 and - divides it back: from a fit-page start of 0.8, +
    // gives 0.92 and - returns 0.8, yet the mode then stays Custom even at the starting zoom.
    v.key("+");
    EXPECT_NEAR(v.app().view().viewport.zoom(), start * 1.15, 1e-9);
    v.key("-");
    EXPECT_NEAR(v.app().view().viewport.zoom(), start, 1e-9);
    EXPECT_EQ(v.app().view().zoom_mode.kind, ui::ZoomModeKind::Custom);
    v.key("0", kesa_ui::kModCtrl);
    EXPECT_EQ(v.app().view().zoom_mode.kind, ui::ZoomModeKind::FitPage);
    v.key("w");
    EXPECT_EQ(v.app().view().zoom_mode.kind, ui::ZoomModeKind::FitWidth);
}

TEST(Viewer, PageKeysStayWithinTheDocument) {
    Viewer v;
    EXPECT_EQ(v.app().view().current_page, 1u);
    // Pages count from 1; [ on the first page and ] on the last leave current_page unchanged
    // instead of wrapping.
    v.key("[");
    EXPECT_EQ(v.app().view().current_page, 1u);
    v.key("End");
    EXPECT_EQ(v.app().view().current_page, 3u);
    v.key("]");
    EXPECT_EQ(v.app().view().current_page, 3u);
    v.key("Home");
    EXPECT_EQ(v.app().view().current_page, 1u);
}

TEST(Viewer, AHighlightDragSnapsToTheTextLineAndATinyDragMakesNothing) {
    Viewer v;
    const auto lines = v.lines_of(1);
    ASSERT_EQ(lines.size(), 3u);
    // Key 2 chooses the highlight tool, 3 ink and 4 note; 1 is the tool with which later tests
    // select and move marks.
    v.key("2");
    EXPECT_EQ(v.app().tools().tool, ui::Tool::Highlight);

    // 5 × 3 page units: too small to be a highlight.
    const ui::TextLine& first = lines[0];
    const double mid = first.top + first.height / 2;
    v.drag(v.at(1, 100, mid), v.at(1, 105, mid + 3));
    EXPECT_EQ(v.review().annotations.size(), 0u);

    // A sloppy drag along the second line marks exactly that line.
    const ui::TextLine& second = lines[1];
    const double y = second.top + second.height / 2;
    // The drag overshoots the line by 20 units on the left and 40 on the right and strays a few
    // units vertically, yet the stored rectangle matches the line's box within 0.01.
    v.drag(v.at(1, second.left - 20, y - 2), v.at(1, second.right + 40, y + 1));
    const auto review = v.review();
    ASSERT_EQ(review.annotations.size(), 1u);
    const auto& h = std::get<document::HighlightGeom>(review.annotations[0].geom);
    EXPECT_NEAR(h.x, second.left, 0.01);
    EXPECT_NEAR(h.w, second.right - second.left, 0.01);
    EXPECT_NEAR(h.y, second.top, 0.01);
    EXPECT_NEAR(h.h, second.height, 0.01);
    EXPECT_EQ(review.annotations[0].author, "Ada");
    EXPECT_EQ(review.annotations[0].page, 1u);
    EXPECT_EQ(v.app().tools().selected_annotation, review.annotations[0].id);
}

TEST(Viewer, ADrawnStrokeIsOneInkMarkAndAStillPressIsNone) {
    Viewer v;
    v.key("3");
    v.drag(v.at(1, 200, 300), v.at(1, 200.5, 300.5));  // never more than 1.5 page units
    EXPECT_EQ(count_kind(v.review(), kInk), 0u);
    // Twelve steps give more than five stored points; the mark is annotations[0] because the still
    // press added nothing.
    v.drag(v.at(1, 100, 300), v.at(1, 300, 420), 12);
    const auto review = v.review();
    ASSERT_EQ(count_kind(review, kInk), 1u);
    EXPECT_GT(std::get<document::InkGeom>(review.annotations[0].geom).points.size(), 5u);
}

TEST(Viewer, ANoteOpensItsThreadAndMovesByDragging) {
    Viewer v;
    v.key("4");
    v.click(v.at(1, 300, 400));
    auto review = v.review();
    ASSERT_EQ(count_kind(review, kNote), 1u);
    ASSERT_EQ(review.comments.size(), 1u);
    EXPECT_EQ(review.comments[0].anno, review.annotations[0].id);
    EXPECT_EQ(review.comments[0].created, 101);
    EXPECT_EQ(review.comments[0].author, "Ada");
    EXPECT_TRUE(v.app().view().sidebar_visible);
    // The new thread's body editor has the keyboard until Enter.
    ASSERT_TRUE(v.app().sidebar().editor);
    // TextCommit delivers typed text to the open body editor; Return then closes the editor and
    // stores the body in the comment.
    v.send(kesa_ui::TextCommit{"Check the date"});
    v.key("Return");
    EXPECT_FALSE(v.app().sidebar().editor);
    EXPECT_EQ(v.review().comments[0].body, "Check the date");

    v.key("1");
    // Grabbed 5 units inside the note at (300, 400) and moved by (50, 40), the note's stored
    // position shifts by the same offset to (350, 440).
    v.drag(v.at(1, 305, 405), v.at(1, 355, 445));
    review = v.review();
    const auto& note = std::get<document::NoteGeom>(review.annotations[0].geom);
    EXPECT_NEAR(note.x, 350, 0.5);
    EXPECT_NEAR(note.y, 440, 0.5);
}

TEST(Viewer, RightClickOffersDeleteOnHighlightsButNotOnInk) {
    Viewer v;
    v.key("3");
    // The ink stroke runs along y 500, away from the highlight's band of 600 to 640, so each right
    // click below hits one mark.
    v.drag(v.at(1, 100, 500), v.at(1, 300, 500), 12);
    v.key("2");
    v.drag(v.at(1, 100, 600), v.at(1, 300, 640));  // no text there: the drag itself
    ASSERT_EQ(v.review().annotations.size(), 2u);

    // Button 3 is a right click: on the ink no menu opens, on the highlight the menu offers Delete
    // alone, and clicking its centre removes only the highlight.
    v.click(v.at(1, 200, 500), 3);
    EXPECT_FALSE(v.app().context_menu().is_open());
    v.click(v.at(1, 200, 620), 3);
    ASSERT_TRUE(v.app().context_menu().is_open());
    ASSERT_EQ(v.app().context_menu().items().size(), 1u);
    EXPECT_EQ(v.app().context_menu().items()[0].label, "Delete");
    v.click(v.app().context_menu().item_rect(0).centre());
    EXPECT_FALSE(v.app().context_menu().is_open());
    const auto review = v.review();
    EXPECT_EQ(count_kind(review, kHighlight), 0u);
    EXPECT_EQ(count_kind(review, kInk), 1u);
}

TEST(Viewer, AClickSelectsAMarkAndEscapeClearsIt) {
    Viewer v;
    v.key("2");
    v.drag(v.at(1, 100, 600), v.at(1, 300, 640));
    v.key("1");
    v.click(v.at(1, 50, 50));
    EXPECT_FALSE(v.app().tools().selected_annotation);
    v.click(v.at(1, 200, 620));
    ASSERT_TRUE(v.app().tools().selected_annotation);
    // Escape clears both the annotation and the signature selection.
    v.key("Escape");
    EXPECT_FALSE(v.app().tools().selected_annotation);
    EXPECT_FALSE(v.app().tools().selected_signature);
}

TEST(Viewer, ASelectionToolbarColourHighlightsEachSelectedLine) {
    Viewer v;
    const auto lines = v.lines_of(1);
    ASSERT_EQ(lines.size(), 3u);
    // Select from the start of the first line to the middle of the second.
    v.drag(v.at(1, lines[0].left + 1, lines[0].top + 4), v.at(1, lines[1].left + 60, lines[1].top + 4));
    ASSERT_TRUE(v.app().selection().text);
    // The HUD colour button with index 2 is found among the hit rectangles of the last drawn
    // frame; the test expects that choice to store Pink and to clear the text selection.
    const auto green = v.app().last_frame().hits.rect_of(ui::HitKind::HudColor, 2);
    ASSERT_TRUE(green.has_value());
    v.click(green->centre());
    const auto review = v.review();
    ASSERT_EQ(count_kind(review, kHighlight), 2u);
    EXPECT_EQ(review.annotations[0].color, document::AnnoColor::Pink);
    EXPECT_FALSE(v.app().selection().text);
}

TEST(Viewer, AnUnreadablePageShowsAsACardAndItsNeighboursRender) {
    engine::testing::PdfRecipe recipe = testing::text_recipe();
    // Only the second page is damaged in the built PDF; its neighbours still come from raster
    // rendering.
    recipe.pages[1].damaged = true;
    Viewer v(recipe);
    ASSERT_EQ(v.app().session().pages.size(), 3u);
    EXPECT_EQ(v.app().session().pages[0].source, ui::PageSource::Raster);
    EXPECT_EQ(v.app().session().pages[1].source, ui::PageSource::Unreadable);
    // ] moves onto the damaged page, and the harness must still settle within the wait.
    v.key("]");
    const auto settled = v.harness().wait_for_visuals(std::chrono::seconds(20));
    ASSERT_TRUE(settled.has_value()) << settled.error().message;
    // The unreadable page is never asked for, so nothing waits for it.
    EXPECT_FALSE(v.app().busy());
    // The streamed message is evaluated only when the check fails, that is when a status message
    // exists.
    EXPECT_FALSE(v.app().status_message().has_value()) << *v.app().status_message();
}

}  // namespace
}  // namespace pdf_viewer::app
