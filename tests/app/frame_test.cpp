// One frame's record through the real frame loop: a press goes to the
// region painted topmost where parts overlap, and what a frame shows follows
// the state (the page indicator and the rail after a page change, the
// highlight a drag makes, the reason an open failed).

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/actions/action_host.h"
#include "platform/ui/clipboard.h"
#include "tests/app/viewer_fixture.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Point;
using testing::Viewer;
using ui::HitKind;

engine::testing::PdfRecipe pages_recipe(std::size_t count) {
    engine::testing::PdfRecipe recipe;
    // Every page uses the default builder page.
    recipe.pages.assign(count, engine::testing::BuilderPage{});
    return recipe;
}

// Tells whether the last frame recorded any region of `kind`.
bool drawn(Viewer& v, HitKind kind) { return v.app().last_frame().hits.rect_of(kind).has_value(); }

std::vector<std::size_t> thumbs_in_view(Viewer& v) {
    std::vector<std::size_t> out;
    // Collects the page indices of the thumbnails the rail reports as visible.
    for (const kesa_ui::RailThumb& thumb : v.app().rail().visible_thumbs()) out.push_back(thumb.index);
    return out;
}

bool thumb_in_view(Viewer& v, std::size_t index) {
    const auto thumbs = thumbs_in_view(v);
    return std::find(thumbs.begin(), thumbs.end(), index) != thumbs.end();
}

TEST(HitList, TheRegionPaintedLastAtAPointIsTheTopmost) {
    ui::HitList hits;
    // Rects are given as corners (x0, y0, x1, y1). The copy button covers x 40–60, so (70, 50)
    // falls only in the panel and the page. Later pushes win where regions overlap, and (200, 10)
    // is outside every region.
    hits.push({HitKind::Page, 0}, {0, 0, 100, 100});
    hits.push({HitKind::HudPanel}, {40, 40, 80, 60});
    hits.push({HitKind::HudCopy}, {40, 40, 60, 60});
    EXPECT_EQ(hits.top_at({50, 50})->id.kind, HitKind::HudCopy);
    EXPECT_EQ(hits.top_at({70, 50})->id.kind, HitKind::HudPanel);
    EXPECT_EQ(hits.top_at({10, 10})->id.kind, HitKind::Page);
    EXPECT_EQ(hits.top_at({200, 10}), nullptr);
    // top_of_kind_at looks past the regions painted above it to the topmost region of the given
    // kind.
    EXPECT_EQ(hits.top_of_kind_at({50, 50}, HitKind::Page)->id.index, 0u);
}

// Each case: parts that overlap at a point, the part painted last there, and
// what a press at that point must do (and must not).
TEST(PaintOrder, APressGoesToThePartPaintedOnTop) {
    {
        SCOPED_TRACE("the selection toolbar over a page");
        Viewer v;
        v.lines_of(1);
        // Selects characters 4–9 of page 1, which shows the selection toolbar over the page.
        v.app().select_text(1, {4, 9});
        v.frame();
        const auto copy = v.app().last_frame().hits.rect_of(HitKind::HudCopy);
        ASSERT_TRUE(copy.has_value());
        const Point p = copy->centre();
        ASSERT_NE(v.app().last_frame().hits.top_of_kind_at(p, HitKind::Page), nullptr) << "the toolbar is not over a page";
        EXPECT_EQ(v.app().last_frame().hits.top_at(p)->id.kind, HitKind::HudCopy);
        auto& clipboard = static_cast<kesa_ui::MemoryClipboard&>(v.harness().state().clipboard());
        clipboard.set_text("before");
        // The clipboard changes from "before" to the selected text. The selection also survives,
        // which a press reaching the page beneath would have cleared.
        v.click(p);
        EXPECT_EQ(clipboard.text(), "keeper");
        EXPECT_TRUE(v.app().selection().text.has_value()) << "the press reached the page under the toolbar";
    }
    {
        SCOPED_TRACE("the rail's page menu over the rail");
        Viewer v(pages_recipe(4));
        const auto& rects = v.app().rail().thumb_rects();
        ASSERT_GE(rects.size(), 3u);
        const Point second = rects[1].centre();
        const Point third = rects[2].centre();
        v.send(kesa_ui::PointerMove{second});
        // Button 3 on the second thumbnail opens the rail's page menu, which covers the third
        // thumbnail.
        v.send(kesa_ui::PointerPress{second, 3, 1});
        v.send(kesa_ui::PointerRelease{second, 3});
        ASSERT_TRUE(v.app().rail().menu_open());
        EXPECT_NE(v.app().last_frame().hits.top_of_kind_at(third, HitKind::Rail), nullptr);
        EXPECT_EQ(v.app().last_frame().hits.top_at(third)->id.kind, HitKind::RailMenu);
        const std::uint32_t page = v.app().view().current_page;
        // A click at the third thumbnail only closes the menu; the current page stays as it was.
        v.click(third);
        EXPECT_FALSE(v.app().rail().menu_open());
        EXPECT_EQ(v.app().view().current_page, page) << "the press went through the menu to a thumbnail";
    }
    {
        SCOPED_TRACE("the sidebar laid over the document in a narrow window");
        // At 700 px wide the sidebar overlays the document, and "b" shows it.
        Viewer v(testing::text_recipe(), 700, 800);
        v.key("b");
        ASSERT_TRUE(v.app().view().regions.sidebar_overlays);
        v.key("4");  // the Note tool: a press that reached the page would add a note
        const ui::WindowRegions& r = v.app().view().regions;
        // This point lies halfway between the document's left edge and the sidebar, so it is on
        // the document but outside the sidebar.
        const Point on_document{(r.document.x0 + r.sidebar.x0) / 2, r.document.centre().y};
        ASSERT_FALSE(r.sidebar.contains(on_document));
        EXPECT_EQ(v.app().last_frame().hits.top_at(on_document)->id.kind, HitKind::Scrim);
        // The scrim takes the press: the sidebar closes and the Note tool adds nothing.
        v.click(on_document);
        EXPECT_FALSE(v.app().view().sidebar_visible);
        EXPECT_TRUE(v.review().annotations.empty());
    }
}

TEST(PageIndicator, APageChangeShowsItAndItFadesAgain) {
    Viewer v;
    EXPECT_FALSE(drawn(v, HitKind::Bubble)) << "opening is not a page change";
    v.key("]");
    EXPECT_EQ(v.app().view().current_page, 2u);
    v.frame();
    EXPECT_TRUE(drawn(v, HitKind::Bubble));
    // With the manual clock, advancing 10 s is what fades the indicator.
    v.harness().state().clock().advance(std::chrono::seconds(10));
    v.frame();
    EXPECT_FALSE(drawn(v, HitKind::Bubble));
    // Scrolling onto another page shows it too.
    for (int i = 0; i < 40 && v.app().view().current_page == 2; ++i) v.send(kesa_ui::Wheel{0, -5, kesa_ui::WheelUnit::Line});
    ASSERT_EQ(v.app().view().current_page, 3u);
    v.frame();
    EXPECT_TRUE(drawn(v, HitKind::Bubble));
}

TEST(Rail, FollowsTheCurrentPageUnlessThePointerWorksInIt) {
    // With 14 pages, the thumbnail of the last page starts out of the rail's view.
    Viewer v(pages_recipe(14));
    ASSERT_FALSE(v.app().view().regions.rail.is_empty());
    ASSERT_FALSE(thumb_in_view(v, 13));
    v.key("End");
    v.frame();
    EXPECT_TRUE(thumb_in_view(v, 13));
    v.key("Home");
    v.frame();
    EXPECT_TRUE(thumb_in_view(v, 0));

    // With the pointer in the rail, the rail stays where the user put it.
    const Point in_rail = v.app().view().regions.rail.centre();
    v.send(kesa_ui::PointerMove{in_rail});
    // Twenty wheel steps with the pointer over the rail scroll the rail itself away from the first
    // thumbnail.
    for (int i = 0; i < 20; ++i) v.send(kesa_ui::Wheel{0, -10, kesa_ui::WheelUnit::Line});
    ASSERT_FALSE(thumb_in_view(v, 0));
    const double scrolled = v.app().rail().scroll();
    v.key("]");
    v.frame();
    // After a page change, the rail's scroll is unchanged because the pointer is still in it.
    EXPECT_EQ(v.app().rail().scroll(), scrolled);
}

TEST(HighlightDrag, KeepsTheLinesItStartsAndEndsOn) {
    Viewer v;
    const auto lines = v.lines_of(1);
    ASSERT_EQ(lines.size(), 3u);
    // Key "2" selects the highlight tool.
    v.key("2");
    // From the lower half of the first line to the upper half of the third:
    // the drag misses both their middles.
    const Point from = v.at(1, lines[0].left + 10, lines[0].top + lines[0].height * 0.8);
    const Point to = v.at(1, lines[2].left + 60, lines[2].top + lines[2].height * 0.2);
    v.drag(from, to);
    const auto review = v.review();
    ASSERT_EQ(review.annotations.size(), 3u);
    std::vector<double> tops;
    for (const document::Annotation& a : review.annotations)
        tops.push_back(std::get<document::HighlightGeom>(a.geom).y);
    std::sort(tops.begin(), tops.end());
    // Each of the three highlights has the top of one of the three lines, within 0.01.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(tops[i], lines[i].top, 0.01) << i;
    // The three marks are one gesture of the user's.
    const auto& reports = v.app().action_host().history().reports();
    ASSERT_GE(reports.size(), 3u);
    const auto gesture = reports.back().context.gesture;
    ASSERT_TRUE(gesture.has_value());
    // The last three reports all carry the same gesture, which must be set.
    for (std::size_t i = reports.size() - 3; i < reports.size(); ++i) EXPECT_EQ(reports[i].context.gesture, gesture);
}

TEST(PageCards, ALandscapeOrRotatedPageKeepsItsShape) {
    engine::testing::PdfRecipe recipe;
    recipe.pages = {engine::testing::BuilderPage{}, engine::testing::BuilderPage{"0 0 792 612"},
                    engine::testing::BuilderPage{"0 0 612 792", 90}};
    Viewer v(recipe, 1280, 900);
    // The second page is landscape and the third is portrait turned 90°, so both should show as
    // 612/792.
    v.key("0");  // fit page: a page at the top of the view shows whole
    const double aspects[] = {792.0 / 612, 612.0 / 792, 612.0 / 792};  // height ÷ width
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (i > 0) v.key("]");
        // The test waits for visuals so each card is measured as drawn.
        ASSERT_TRUE(v.harness().wait_for_visuals(std::chrono::seconds(20)).has_value());
        // Page regions are indexed from 0, while the messages count pages from 1.
        const auto card = v.app().last_frame().hits.rect_of(HitKind::Page, i);
        ASSERT_TRUE(card.has_value()) << "page " << i + 1 << " not in view";
        EXPECT_NEAR(card->height() / card->width(), aspects[i], 0.01) << "page " << i + 1;
    }
}

TEST(NarrowToolbar, TheColourButtonOpensTheFiveColours) {
    // At 820 px wide the swatches are not shown inline, only the colour button.
    Viewer v(testing::text_recipe(), 820, 700);
    v.key("3");  // Draw
    EXPECT_FALSE(drawn(v, HitKind::Swatch));
    const auto button = v.app().last_frame().hits.rect_of(HitKind::ColorButton);
    ASSERT_TRUE(button.has_value());
    v.click(button->centre());
    // The popup swatch at index 3 sets tools().color to 3, and a stroke drawn after that has the
    // Blue colour.
    const auto blue = v.app().last_frame().hits.rect_of(HitKind::ColorPopupSwatch, 3);
    ASSERT_TRUE(blue.has_value());
    EXPECT_EQ(v.app().last_frame().hits.top_at(blue->centre())->id.kind, HitKind::ColorPopupSwatch);
    v.click(blue->centre());
    EXPECT_EQ(v.app().tools().color, 3u);
    EXPECT_FALSE(drawn(v, HitKind::ColorPopup));
    v.drag(v.at(1, 100, 300), v.at(1, 200, 340));
    ASSERT_EQ(v.review().annotations.size(), 1u);
    EXPECT_EQ(v.review().annotations[0].color, document::AnnoColor::Blue);
    // Open again, a press elsewhere only closes it.
    v.click(button->centre());
    ASSERT_TRUE(drawn(v, HitKind::ColorPopup));
    // The popup is open again here. A press on the page only closes it and draws nothing.
    v.click(v.at(1, 300, 500));
    EXPECT_FALSE(drawn(v, HitKind::ColorPopup));
    EXPECT_EQ(v.review().annotations.size(), 1u);
}

TEST(OpenError, NamesTheLimitTheFileExceeds) {
    kesa_ui::FrameHarness harness = kesa_ui::FrameHarness::new_with_theme(
        kesa_ui::State(kesa_ui::Clock::manual()), std::make_unique<PdfApp>(), 1000, 700, kesa_ui::Theme::light());
    harness.with_records(persist::RecordSet::in_memory());
    auto& app = static_cast<PdfApp&>(harness.root());
    // The file has 2049 pages, one more than the 2048 that the error message must name.
    app.start_open(engine::testing::write_pdf("over_the_limit.pdf", pages_recipe(2049)).string());
    ASSERT_TRUE(harness.wait_for_visuals(std::chrono::seconds(30)).has_value());
    ASSERT_TRUE(app.load_error().has_value());
    const ui::EmptyStateView shown = app.empty_state_view();
    EXPECT_EQ(shown.situation, ui::EmptySituation::OpenFailed);
    EXPECT_NE(shown.error_detail.find("2048-page"), std::string_view::npos) << shown.error_detail;
    EXPECT_TRUE(shown.error_detail.starts_with("The PDF")) << shown.error_detail;
}

}  // namespace
}  // namespace pdf_viewer::app
