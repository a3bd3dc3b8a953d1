/*
 * Exercises the launch hooks the program hands to its host: the headless screenshot renderer, the
 * root-widget and launch-input builders, and the launch description that bundles them. The
 * screenshot tests write PNGs under the system temp directory and read them back through cairo to
 * check their pixel size. They remove the files before and after each run, so a stale file cannot
 * pass a check. One test sets a process environment variable around build_launch_inputs and unsets
 * it straight after the call.
 */
#include "app/launch_hooks.h"

#include <cstdlib>
#include <filesystem>

#include <cairo.h>
#include <gtest/gtest.h>

#include "app/pdf_app.h"

namespace pdf_viewer::app {
namespace {

// Screenshot mode is always switched on; out may be nullopt so a test can reach the missing-path
// error.
kesa_ui::LaunchArgs screenshot_args(std::optional<std::filesystem::path> out,
                                    std::optional<std::string> scene = std::nullopt) {
    kesa_ui::LaunchArgs args;
    args.screenshot = true;
    args.screenshot_path = std::move(out);
    args.scene = std::move(scene);
    return args;
}

TEST(ScreenshotRenderer, WritesTheEmptyWindowAtTheRequestedSize) {
    const auto path = std::filesystem::temp_directory_path() / "pv_launch_hooks_shot.png";
    struct Case {
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
        int w, h;
    };
    // Without an explicit size, the render uses the 1280 × 800 default window; with 900 × 600, the
    // PNG takes exactly that size.
    for (const Case& c : {Case{std::nullopt, 1280, 800}, Case{std::pair{900u, 600u}, 900, 600}}) {
        // Removing the file first means the PNG read below can only come from this iteration's
        // render.
        std::filesystem::remove(path);
        auto args = screenshot_args(path);
        args.size = c.size;
        auto status = render_screenshot(args);
        // The streamed error() is evaluated only when the assertion fails, which is when the
        // expected holds an error.
        ASSERT_TRUE(status.has_value()) << status.error().message;
        // On failure cairo returns a surface in an error status rather than null, so the status is
        // checked before the sizes are read.
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), c.w);
        EXPECT_EQ(cairo_image_surface_get_height(png), c.h);
        cairo_surface_destroy(png);
    }
    std::filesystem::remove(path);
}

// The "loading" scene's spinner never settles: had the renderer waited for
// its visuals, the run would end with the wait's time-out message instead.
TEST(ScreenshotRenderer, MissingPathFailsAfterBuildingTheHarness) {
    // Runs once with no scene and once with the loading scene; both must end with the missing-path
    // error.
    for (auto scene : {std::optional<std::string>{}, std::optional<std::string>{"loading"}}) {
        auto status = render_screenshot(screenshot_args(std::nullopt, scene));
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().message, "Missing screenshot path");
    }
}

// An unknown operation must fail the run before anything is written. Neither the PNG nor the state
// JSON may exist afterwards, and the removals at the start are what make that check meaningful.
TEST(ScreenshotRenderer, AnOperationThatFailsStopsTheRunBeforeThePng) {
    const auto png = std::filesystem::temp_directory_path() / "pv_launch_hooks_bad_op.png";
    const auto state = std::filesystem::temp_directory_path() / "pv_launch_hooks_bad_op.json";
    std::filesystem::remove(png);
    std::filesystem::remove(state);
    auto args = screenshot_args(png);
    // Operations are given as encoded JSON strings; here it is a unit-variant name that the
    // decoder rejects.
    args.operations = {R"("NoSuchOperation")"};
    args.state_path = state;
    auto status = render_screenshot(args);
    ASSERT_FALSE(status.has_value());
    EXPECT_FALSE(status.error().message.empty());
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(std::filesystem::exists(state));
}

// Any launch args, even empty ones, give a PdfApp root. A positional path wins over the sample
// flag, so the second root is opening that file. The file need not exist, because only the opening
// state is checked.
TEST(RootWidgetBuilder, BuildsThePdfAppForEveryStart) {
    kesa_ui::LaunchArgs empty;
    auto root = build_root_widget(empty);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type_name(), "pdf_viewer::app::PdfApp");
    EXPECT_FALSE(root->busy());

    kesa_ui::LaunchArgs with_file;
    with_file.positional = {"/tmp/does-not-matter.pdf"};
    with_file.flags = {"--sample"};
    auto opening = build_root_widget(with_file);
    ASSERT_NE(opening, nullptr);
    // The static_cast relies on the root being a PdfApp, which the type_name check above
    // established for the same builder.
    EXPECT_TRUE(static_cast<PdfApp&>(*opening).is_opening());
}

TEST(LaunchInputs, AnUnusableRoomIsReportedOnTheStatusLine) {
    // A room URL this build cannot serve: the start goes on in memory and says so.
    ::setenv("KESA_ROOM_URL", "mysql://localhost/reviews", 1);
    auto inputs = build_launch_inputs(kesa_ui::LaunchArgs{});
    ::unsetenv("KESA_ROOM_URL");
    // The start must still succeed; the unusable room shows only as a status message with a fixed
    // prefix.
    ASSERT_TRUE(inputs.has_value()) << inputs.error().message;
    const auto& status = static_cast<PdfApp&>(inputs->root()).status_message();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->starts_with("Review room unavailable: ")) << *status;
}

TEST(LaunchDescription, CarriesTheProgramsEntries) {
    const auto d = launch_description();
    EXPECT_EQ(d.app_id, kAppId);
    EXPECT_EQ(d.extra_flags, std::vector<std::string>{"--sample"});
    // Ten scene names are registered, with edit-comment first and error last. The only extra flag
    // is the sample option, and one window is the limit.
    ASSERT_EQ(d.scene_names.size(), 10u);
    EXPECT_EQ(d.scene_names.front(), "edit-comment");
    EXPECT_EQ(d.scene_names.back(), "error");
    // default_window_size is a callable, so it is checked for presence before being invoked.
    ASSERT_TRUE(d.default_window_size);
    EXPECT_EQ(d.default_window_size().width, 1280u);
    EXPECT_EQ(d.default_window_size().height, 800u);
    EXPECT_EQ(d.max_windows, 1u);
    // All four hook callbacks must be set for the host to use this description.
    EXPECT_TRUE(d.build_root && d.build_inputs && d.build_scene_root && d.render_screenshot);
}

}  // namespace
}  // namespace pdf_viewer::app
