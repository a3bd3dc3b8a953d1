/*
 * Checks how PageFrame maps between PDF user space and the displayed page, whose origin is the
 * top-left corner of the page as shown after rotation. It covers hand-worked corners for each
 * quarter turn, round trips, conversion of /Rotate degrees, and agreement with PDFium's
 * FPDF_PageToDevice on built pages. The PDFium comparison skips where no library is found.
 */
#include <gtest/gtest.h>

#include "engine/page_geometry.h"
#include "engine/pdfium_document.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

constexpr PageBox kOffsetBox{100, 200, 400, 600};  // 300 x 400, away from the origin

TEST(PageGeometry, CornersLandWhereTheRotatedPageShowsThem) {
    // The displayed top-left corner of each rotation, in user space, and the
    // displayed size.
    struct Case {
        int turns;
        Point top_left;
        PageSize size;
    };
    // With 0 turns, page point (0,0) is user (left, top) = (100, 600). One clockwise turn brings
    // the left edge to the top, so the shown top-left is (left, bottom) = (100, 200) and the size
    // swaps to 400 x 300. Two turns give (right, bottom) and three give (right, top).
    for (const auto& c : std::vector<Case>{{0, {100, 600}, {300, 400}},
                                           {1, {100, 200}, {400, 300}},
                                           {2, {400, 200}, {300, 400}},
                                           {3, {400, 600}, {400, 300}}}) {
        SCOPED_TRACE(c.turns);
        PageFrame frame{kOffsetBox, c.turns};
        EXPECT_EQ(frame.displayed_size().width, c.size.width);
        EXPECT_EQ(frame.displayed_size().height, c.size.height);
        Point origin = user_from_page(frame, {0, 0});
        EXPECT_DOUBLE_EQ(origin.x, c.top_left.x);
        EXPECT_DOUBLE_EQ(origin.y, c.top_left.y);
        // The third point is the far displayed corner, so both far edges go through the round
        // trip, not only the origin.
        for (Point p : {Point{0, 0}, Point{17.5, 3}, Point{c.size.width, c.size.height}}) {
            Point back = page_from_user(frame, user_from_page(frame, p));
            EXPECT_NEAR(back.x, p.x, 1e-9);
            EXPECT_NEAR(back.y, p.y, 1e-9);
        }
    }
}

TEST(PageGeometry, RotationDegreesBecomeClockwiseQuarterTurns) {
    struct Case {
        int degrees, turns;
    };
    // Degrees are reduced modulo 360, with negative values wrapped up: -90 gives 3, and 450 gives
    // 1, as 90 does.
    for (auto [degrees, turns] : std::vector<Case>{{0, 0}, {90, 1}, {180, 2}, {270, 3}, {360, 0}, {-90, 3}, {450, 1}})
        EXPECT_EQ(quarter_turns_from_degrees(degrees), turns) << degrees;
}

// PDFium's own page-to-device mapping is the reference for where a user-space
// point appears on the displayed page.
void expect_matches_pdfium(const PdfiumDocument& document, int index) {
    auto page = PdfiumPage::load(document, index);
    ASSERT_TRUE(page);
    PageFrame frame = page->frame();
    PageSize size = frame.displayed_size();
    // The displayed size from PageFrame must match PDFium's page_size within 0.001 point before
    // any points are compared.
    auto displayed = document.page_size(index);
    ASSERT_TRUE(displayed);
    EXPECT_NEAR(size.width, displayed->width, 1e-3);
    EXPECT_NEAR(size.height, displayed->height, 1e-3);

    constexpr int kScale = 10;  // device pixels per point, for precision
    const PageBox& b = frame.box;
    for (Point user : {Point{b.left, b.bottom}, Point{b.right, b.top}, Point{b.left + 30, b.bottom + 70}}) {
        int dx = 0, dy = 0;
        // FPDF_PageToDevice returns whole pixels, so at 10 pixels per point the 1.5-pixel
        // tolerance allows 0.15 point. Its rotate argument is 0, so any turn in its mapping comes
        // from the page itself.
        ASSERT_TRUE(page->library().call<&pdfium::PdfiumApi::FPDF_PageToDevice>(
            page->handle(), 0, 0, static_cast<int>(size.width * kScale), static_cast<int>(size.height * kScale),
            0, user.x, user.y, &dx, &dy));
        Point ours = page_from_user(frame, user);
        EXPECT_NEAR(ours.x * kScale, dx, 1.5) << "page " << index << " user " << user.x << "," << user.y;
        EXPECT_NEAR(ours.y * kScale, dy, 1.5) << "page " << index << " user " << user.x << "," << user.y;
    }
}

TEST(PageGeometry, AgreesWithPdfiumOnRotatedAndOffsetPages) {
    const PdfiumLibrary* library = native_backend();
    if (library == nullptr) GTEST_SKIP() << "PDFium is not installed";
    // A std::nullopt rotation writes no /Rotate, so the page takes the page tree's value.
    auto page = [](std::string media, std::optional<int> rotate,
                   std::optional<std::string> crop = std::nullopt) {
        testing::BuilderPage built{std::move(media), rotate, ""};
        built.crop_box = std::move(crop);
        return built;
    };
    testing::PdfRecipe recipe;
    recipe.pages.clear();
    for (int rotate : {0, 90, 180, 270}) recipe.pages.push_back(page("100 200 400 600", rotate));
    // A crop box inside the media box decides what is shown; boxes may sit
    // below and left of the origin; pages may take their rotation from the
    // page tree.
    for (int rotate : {0, 90, 270}) recipe.pages.push_back(page("0 0 612 792", rotate, "50 60 550 700"));
    recipe.pages.push_back(page("-100 -200 300 400", 180));
    // Pages 0 to 3 are the offset box at each turn, pages 4 to 6 are cropped, and page 7 sits
    // below and left of the origin. Pages 8 and 9 carry no /Rotate; page 8 is the one checked for
    // inheritance below.
    recipe.pages.push_back(page("0 0 300 500", std::nullopt));
    recipe.pages.push_back(page("20 30 320 530", std::nullopt, "40 50 300 500"));
    // inherited_rotate is written on the page tree node, so it reaches only pages 8 and 9; the
    // other pages override it with their own /Rotate.
    recipe.inherited_rotate = 90;
    std::string built = testing::build_pdf(recipe);
    // The document is loaded from the built bytes in memory, without writing a file.
    auto document = PdfiumDocument::load(*library, {built.begin(), built.end()});
    ASSERT_TRUE(document);
    ASSERT_EQ((*document)->page_count(), static_cast<int>(recipe.pages.size()));
    for (int i = 0; i < (*document)->page_count(); ++i) expect_matches_pdfium(**document, i);

    // The inherited rotation is applied: the 300 x 500 page shows landscape.
    auto inherited = (*document)->page_size(8);
    ASSERT_TRUE(inherited);
    EXPECT_NEAR(inherited->width, 500, 1e-3);
    EXPECT_NEAR(inherited->height, 300, 1e-3);
}

}  // namespace
}  // namespace pdf_viewer::engine
