/*
 * Drives PdfApp through an off-screen frame harness with a manual clock and the light theme.
 * Rendering is checked by counting pixels in chosen rectangles rather than by comparing images.
 * The tests cover the empty state, idling once drawn, the open button's click rule and the status
 * toast's timed fade. They also follow the opening path: start_open marks the app busy,
 * wait_for_visuals lets the background work settle, and the result is either a loaded document
 * tied to a derived review record or the error screen. Opening tests attach an in-memory record
 * set first, because the page plan and record identity are read from it.
 */
#include "app/pdf_app.h"

#include <filesystem>
#include <fstream>

#include <cairo.h>
#include <gtest/gtest.h>

#include "document/apply_action.h"
#include "document/page_plan.h"
#include "platform/store/record_set.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/app/app_render.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Rect;
using testing::count_pixels;
using testing::dark_pixels;

// The manual clock stands still unless a test advances it, which the toast test depends on; 1280 ×
// 800 matches the default window size.
kesa_ui::FrameHarness make_harness(std::uint32_t w = 1280, std::uint32_t h = 800) {
    return kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(kesa_ui::Clock::manual()),
                                                 std::make_unique<PdfApp>(), w, h,
                                                 kesa_ui::Theme::light());
}

// The harness owns the root, so the returned reference is valid only while the harness lives.
PdfApp& app_of(kesa_ui::FrameHarness& harness) { return static_cast<PdfApp&>(harness.root()); }

// The middle band of the document area, where the empty state's texts sit.
Rect centre_band(const kesa_ui::FrameHarness& h) {
    // A 320-pixel-wide column centred horizontally, running from just below the toolbar row to the
    // bottom edge; at 1280 wide it spans x 480 to 800.
    return {h.width() / 2.0 - 160, ui::kToolbarRowHeight + 1, h.width() / 2.0 + 160, double(h.height())};
}

TEST(PdfApp, EmptyStatePngAtWindowAndOverriddenSizes) {
    struct Case {
        std::uint32_t w, h;
    };
    // Two sizes are checked so that the PNG dimensions and the centring are shown to follow the
    // harness size.
    for (const Case c : {Case{1280, 800}, Case{900, 600}}) {
        SCOPED_TRACE(c.w);
        auto harness = make_harness(c.w, c.h);
        // Two seconds is the bound for the first visuals to settle before the PNG is rendered.
        ASSERT_TRUE(harness.wait_for_visuals(std::chrono::seconds(2)).has_value());
        const auto path = std::filesystem::temp_directory_path() / "pv_app_empty_state.png";
        ASSERT_TRUE(harness.render_png(path).has_value());
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), int(c.w));
        EXPECT_EQ(cairo_image_surface_get_height(png), int(c.h));
        cairo_surface_destroy(png);
        std::filesystem::remove(path);

        // The title and the button label are there, centred; the toolbar shows its buttons.
        EXPECT_GT(dark_pixels(harness, centre_band(harness)), 300);
        EXPECT_GT(dark_pixels(harness, {0, 0, double(c.w), ui::kToolbarRowHeight}), 50);
        ASSERT_TRUE(app_of(harness).open_button_rect().has_value());
        // Within one pixel of the horizontal centre, for example 450 in the 900-wide window.
        EXPECT_NEAR(app_of(harness).open_button_rect()->centre().x, c.w / 2.0, 1.0);
    }
}

// A fresh app wants a redraw, and one rendered frame must leave nothing pending, so an idle window
// stops drawing.
TEST(PdfApp, IdleAfterTheFirstFrame) {
    auto harness = make_harness();
    PdfApp& app = app_of(harness);
    EXPECT_TRUE(app.needs_redraw());
    harness.render_frame();
    EXPECT_FALSE(app.needs_redraw());
    EXPECT_FALSE(app.needs_frame());
    EXPECT_FALSE(app.busy());
    EXPECT_EQ(app.type_name(), "pdf_viewer::app::PdfApp");
    EXPECT_EQ(app.app_name(), "PdfApp");
    EXPECT_EQ(app.short_name(), "pdf_app");
    // The document rect is the content rect less the toolbar row at the top.
    EXPECT_EQ(app.content_rect(), (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(app.document_rect(), (Rect{0, ui::kToolbarRowHeight, 1280, 800}));
}

// A click needs button 1, with both the press and the release inside the button. A release outside
// cancels it, and button 3 is ignored even inside.
TEST(PdfApp, OpenButtonClicksOnlyWhenPressAndReleaseAreInside) {
    auto harness = make_harness();
    harness.render_frame();
    PdfApp& app = app_of(harness);
    const Rect button = *app.open_button_rect();
    const kesa_ui::Point inside = button.centre();
    const kesa_ui::Point outside{button.x1 + 20, button.centre().y};

    // Hovering changes the face, so it asks for a frame.
    app.handle_event(kesa_ui::PointerMove{inside}, harness.state());
    EXPECT_TRUE(app.needs_redraw());
    harness.render_frame();

    app.handle_event(kesa_ui::PointerPress{inside, 1, 1}, harness.state());
    app.handle_event(kesa_ui::PointerRelease{outside, 1}, harness.state());
    EXPECT_FALSE(app.open_picker_requested());
    app.handle_event(kesa_ui::PointerPress{inside, 3, 1}, harness.state());
    app.handle_event(kesa_ui::PointerRelease{inside, 3}, harness.state());
    EXPECT_FALSE(app.open_picker_requested());
    app.handle_event(kesa_ui::PointerPress{inside, 1, 1}, harness.state());
    app.handle_event(kesa_ui::PointerRelease{inside, 1}, harness.state());
    EXPECT_TRUE(app.open_picker_requested());
}

// Timing as the test pins it: the message survives 2000 ms after its first frame and is gone by
// the second frame after 3100 ms. Then no redraw is pending and the toast band has no dark pixels.
// Escape clears a message at once.
TEST(PdfApp, StatusToastFadesByItselfAndEscapeClearsIt) {
    auto harness = make_harness();
    PdfApp& app = app_of(harness);
    harness.render_frame();
    app.set_status_message("Copied page region");
    harness.render_frame();  // the first frame stamps the message's start
    // The bottom band of the 1280 × 800 window, where the toast is drawn.
    const Rect toast_band{200, 600, 1080, 800};
    const int toast_pixels = dark_pixels(harness, toast_band);
    EXPECT_GT(toast_pixels, 1000);
    // A visible toast keeps asking for frames so that its fade can run.
    EXPECT_TRUE(app.needs_redraw());

    harness.state().clock().advance(std::chrono::milliseconds(2000));
    harness.render_frame();
    EXPECT_TRUE(app.status_message().has_value());
    harness.state().clock().advance(std::chrono::milliseconds(1100));
    harness.render_frame();
    harness.render_frame();
    EXPECT_FALSE(app.status_message().has_value());
    EXPECT_FALSE(app.needs_redraw());
    EXPECT_EQ(dark_pixels(harness, toast_band), 0);

    app.set_status_message("Search index unavailable: disk full");
    app.handle_event(kesa_ui::Key{"Escape", "", 0, false}, harness.state());
    EXPECT_FALSE(app.status_message().has_value());
}

// Opens path in a fresh harness and checks the transitional state at once: busy, the Opening
// situation and the fixed opening status. These checks run before any settling, so they see only
// what start_open sets synchronously. It then waits up to 20 seconds for the result. The harness
// is returned by value, so each test gets its own.
kesa_ui::FrameHarness opened_harness(const std::string& path) {
    auto harness = make_harness();
    // Records are attached before start_open because a successful open switches the state's record
    // identity.
    harness.with_records(persist::RecordSet::in_memory());
    app_of(harness).start_open(path);
    EXPECT_TRUE(app_of(harness).is_opening());
    EXPECT_TRUE(app_of(harness).busy());
    EXPECT_EQ(app_of(harness).empty_situation(), ui::EmptySituation::Opening);
    EXPECT_EQ(app_of(harness).status_message(), std::string(kOpeningStatus));
    auto settled = harness.wait_for_visuals(std::chrono::seconds(20));
    EXPECT_TRUE(settled.has_value()) << settled.error().message;
    return harness;
}

// A few pages of text with an outline, as the fixture of the open tests.
std::string built_pdf(const std::string& name, std::size_t pages) {
    namespace recipes = engine::testing;
    // Each page has a US Letter media box and one line of text.
    recipes::PdfRecipe recipe;
    recipe.pages.assign(pages, recipes::BuilderPage{"0 0 612 792", 0, "A page of text"});
    // The two bookmarks point at the first page and at page index pages - 1, so pages must be at
    // least 1.
    recipe.bookmarks = {{"First", 0}, {"Last", static_cast<int>(pages) - 1}};
    return recipes::write_pdf(name, recipe).string();
}

// The review record's id is derived from the "annotations" kind and a "file:" key over the
// normalised path, and its relation is "marks-up". The harness's record set must switch to that
// same identity.
TEST(PdfApp, OpeningARealPdfLoadsItAndSwitchesToItsReviewRecord) {
    const std::string path = built_pdf("bookmarks.pdf", 2);
    auto harness = opened_harness(path);
    PdfApp& app = app_of(harness);
    ASSERT_TRUE(app.document_loaded()) << app.load_error().value_or("");
    EXPECT_FALSE(app.is_opening());
    EXPECT_EQ(app.page_count(), 2u);
    EXPECT_EQ(app.display_name(), "bookmarks.pdf");
    EXPECT_FALSE(app.open_button_rect().has_value());  // no empty state over a document

    const std::string key = "file:" + record::normalise(path);
    const auto expected = record::RecordId::derived("annotations", key);
    ASSERT_TRUE(app.annotation_record().has_value());
    EXPECT_EQ(app.annotation_record()->id, expected);
    EXPECT_EQ(app.annotation_record()->relation, "marks-up");
    EXPECT_EQ(harness.state().records()->identity(), expected);
}

std::vector<std::string> plan_ids(const std::vector<document::PagePlanEntry>& plan) {
    std::vector<std::string> ids;
    for (const auto& entry : plan) ids.push_back(entry.id);
    return ids;
}

// Opening seeds the shared document's page plan with one source-N id per page, numbered from 1.
// Edits applied directly to that document, as a collaborator's would arrive, reach the app.
// Deleting source-2 and then moving source-5 with no anchor puts source-5 first, giving source-5,
// source-1, source-3, source-4. The page count follows the plan to 4.
TEST(PdfApp, OpeningSeedsTheSharedPlanAndAPlanEditIsComposedByTheWorker) {
    auto harness = opened_harness(built_pdf("five-pages.pdf", 5));
    PdfApp& app = app_of(harness);
    ASSERT_TRUE(app.document_loaded()) << app.load_error().value_or("");
    crdt::Document& doc = harness.state().records()->document();
    const std::vector<std::string> seeded{"source-1", "source-2", "source-3", "source-4", "source-5"};
    EXPECT_EQ(plan_ids(document::read_page_plan(doc)), seeded);
    EXPECT_EQ(plan_ids(app.composed_plan()), seeded);  // what the opened PDF shows already
    EXPECT_FALSE(app.busy());

    // A collaborator's edit reaches the document; the next updates compose it.
    document::apply_action(doc, document::PdfViewerAction{document::DeletePagePlan{"source-2"}});
    document::apply_action(doc, document::PdfViewerAction{document::MovePagePlan{"source-5", std::nullopt}});
    // The plan edit starts background composition, so the test waits for visuals to settle before
    // reading the composed plan.
    ASSERT_TRUE(harness.wait_for_visuals(std::chrono::seconds(20)).has_value());
    const std::vector<std::string> edited{"source-5", "source-1", "source-3", "source-4"};
    EXPECT_EQ(plan_ids(document::read_page_plan(doc)), edited);
    EXPECT_EQ(plan_ids(app.composed_plan()), edited);
    EXPECT_EQ(app.page_count(), 4u);
    // No toast means composing raised no error; the dereference in the message runs only when the
    // expectation fails, that is, when a message exists.
    EXPECT_FALSE(app.status_message().has_value()) << *app.status_message();
}

// A file that is not a PDF and a path that does not exist must both end on the error screen. The
// load error must start with "Could not open <path>: " and no toast may show. The open button
// stays, so another file can be tried.
TEST(PdfApp, FailedOpenShowsTheErrorScreen) {
    const auto junk = std::filesystem::temp_directory_path() / "pv_app_not_a_pdf.pdf";
    {
        std::ofstream out(junk);
        out << "this is not a PDF";
    }
    for (const std::string& path : {junk.string(), std::string("/nonexistent/missing.pdf")}) {
        SCOPED_TRACE(path);
        auto harness = opened_harness(path);
        PdfApp& app = app_of(harness);
        EXPECT_FALSE(app.document_loaded());
        ASSERT_TRUE(app.load_error().has_value());
        // rfind from position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(app.load_error()->rfind("Could not open " + path + ": ", 0), 0u) << *app.load_error();
        EXPECT_EQ(app.empty_situation(), ui::EmptySituation::OpenFailed);
        EXPECT_FALSE(app.status_message().has_value());  // the failure is on the screen, not a toast
        // Counts strongly red pixels in the centre band; the alpha channel is ignored.
        const int red = count_pixels(harness, centre_band(harness), [](int r, int g, int b, int) {
            return r > 150 && g < 100 && b < 100;
        });
        EXPECT_GT(red, 200);  // the title in the error colour
        EXPECT_TRUE(app.open_button_rect().has_value());
    }
    std::filesystem::remove(junk);
}

}  // namespace
}  // namespace pdf_viewer::app
