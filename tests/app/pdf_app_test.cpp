#include "app/pdf_app.h"

#include <filesystem>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/app/app_render.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::Rect;
using testing::count_pixels;
using testing::dark_pixels;

kesa_ui::FrameHarness make_harness(std::uint32_t w = 1280, std::uint32_t h = 800) {
    return kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(kesa_ui::Clock::manual()),
                                                 std::make_unique<PdfApp>(), w, h,
                                                 kesa_ui::Theme::light());
}

PdfApp& app_of(kesa_ui::FrameHarness& harness) { return static_cast<PdfApp&>(harness.root()); }

// The middle band of the document area, where the empty state's texts sit.
Rect centre_band(const kesa_ui::FrameHarness& h) {
    return {h.width() / 2.0 - 160, kToolbarHeight + 1, h.width() / 2.0 + 160, double(h.height())};
}

TEST(PdfApp, EmptyStatePngAtWindowAndOverriddenSizes) {
    struct Case {
        std::uint32_t w, h;
    };
    for (const Case c : {Case{1280, 800}, Case{900, 600}}) {
        SCOPED_TRACE(c.w);
        auto harness = make_harness(c.w, c.h);
        ASSERT_TRUE(harness.wait_for_visuals(std::chrono::seconds(2)).has_value());
        const auto path = std::filesystem::temp_directory_path() / "pv_app_empty_state.png";
        ASSERT_TRUE(harness.render_png(path).has_value());
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), int(c.w));
        EXPECT_EQ(cairo_image_surface_get_height(png), int(c.h));
        cairo_surface_destroy(png);
        std::filesystem::remove(path);

        // The title and the button label are there, centred; the toolbar band is plain.
        EXPECT_GT(dark_pixels(harness, centre_band(harness)), 300);
        EXPECT_EQ(dark_pixels(harness, {0, 0, double(c.w), kToolbarHeight}), 0);
        ASSERT_TRUE(app_of(harness).open_button_rect().has_value());
        EXPECT_NEAR(app_of(harness).open_button_rect()->centre().x, c.w / 2.0, 1.0);
    }
}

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
    EXPECT_EQ(app.content_rect(), (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(app.document_rect(), (Rect{0, kToolbarHeight, 1280, 800}));
}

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

TEST(PdfApp, StatusToastFadesByItselfAndEscapeClearsIt) {
    auto harness = make_harness();
    PdfApp& app = app_of(harness);
    harness.render_frame();
    app.set_status_message("Copied page region");
    harness.render_frame();  // the first frame stamps the message's start
    const Rect toast_band{200, 600, 1080, 800};
    const int toast_pixels = dark_pixels(harness, toast_band);
    EXPECT_GT(toast_pixels, 1000);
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

TEST(PdfApp, OpeningAndFailedScreens) {
    auto harness = make_harness();
    PdfApp& app = app_of(harness);
    app.start_open("/tmp/report.pdf");
    EXPECT_TRUE(app.is_opening());
    EXPECT_TRUE(app.busy());
    EXPECT_EQ(app.status_message(), std::string(kOpeningStatus));
    EXPECT_EQ(app.empty_situation(), ui::EmptySituation::Opening);
    harness.render_frame();
    EXPECT_FALSE(app.open_button_rect().has_value());  // the progress track replaces the button
    const int accent = count_pixels(harness, centre_band(harness), [](int r, int g, int b, int) {
        return b > 200 && r < 100 && g < 140;
    });
    EXPECT_GT(accent, 100);  // the filled part of the progress track

    auto failed = make_harness();
    PdfApp& failed_app = app_of(failed);
    failed_app.set_load_error("Encrypted document");
    EXPECT_EQ(failed_app.empty_situation(), ui::EmptySituation::OpenFailed);
    failed.render_frame();
    const int red = count_pixels(failed, centre_band(failed), [](int r, int g, int b, int) {
        return r > 150 && g < 100 && b < 100;
    });
    EXPECT_GT(red, 200);  // the title in the error colour
    EXPECT_TRUE(failed_app.open_button_rect().has_value());
}

}  // namespace
}  // namespace pdf_viewer::app
