#include "app/launch_hooks.h"

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "platform/store/open_room.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/launch.h"
#include "platform/ui/state.h"

namespace pdf_viewer::app {
namespace {

constexpr kesa_ui::WindowSize kDefaultWindowSize{1280, 800};

std::unique_ptr<PdfApp> app_opening(const std::string& path) {
    auto app = std::make_unique<PdfApp>();
    app->start_open(path);
    return app;
}

}  // namespace

std::unique_ptr<kesa_ui::Widget> build_root_widget(const kesa_ui::LaunchArgs& args) {
    const StartPlan plan = choose_start(args);
    switch (plan.kind) {
    case StartKind::Scene:
        // The fixed scenes draw on the sample review, which this build does
        // not have yet; the nearest window is the one the rest of the
        // command line asks for.
        if (plan.path) return app_opening(*plan.path);
        spdlog::warn("scene \"{}\" is not available in this build; showing the start window",
                     plan.scene);
        return std::make_unique<PdfApp>();
    case StartKind::OpenFile: return app_opening(*plan.path);
    case StartKind::Sample:
        spdlog::warn("the sample document is not available in this build; showing the start window");
        return std::make_unique<PdfApp>();
    case StartKind::Empty: break;
    }
    return std::make_unique<PdfApp>();
}

base::Result<kesa_ui::LegacyLaunchInputs> build_launch_inputs(const kesa_ui::LaunchArgs& args) {
    const EnvLookup env = process_env();
    const LaunchIdentity identity = launch_identity(env, kAppId);
    persist::OpenedRoom room = persist::open_room(kAppId, identity.workspace);
    if (auto reason = room.records->degraded_reason()) spdlog::warn("{}", *reason);
    kesa_ui::State state;
    auto root = build_root_widget(args);
    if (!root) return base::fail("the application window could not be built");
    return kesa_ui::LegacyLaunchInputs(std::move(state), std::move(root), std::move(room.autosave))
        .with_records({.package = identity.package, .workspace = identity.workspace, .instance = {}},
                      std::move(room.records));
}

base::Status render_screenshot(const kesa_ui::LaunchArgs& args) {
    kesa_ui::State state;
    auto root = build_root_widget(args);
    if (!root) return base::fail("the application window could not be built");
    const auto size = args.size.value_or(std::pair{kDefaultWindowSize.width, kDefaultWindowSize.height});
    auto harness = kesa_ui::FrameHarness::new_with_theme(std::move(state), std::move(root), size.first,
                                                         size.second, kesa_ui::launch::shot_theme(args));
    // Nothing from a screenshot run is persisted.
    harness.with_records(persist::RecordSet::in_memory());
    if (args.scene != kLoadingScene) TRY_STATUS(harness.wait_for_visuals(kVisualsLimit));
    if (!args.screenshot_path) return base::fail(std::string(kMissingScreenshotPath));
    return harness.render_png(*args.screenshot_path);
}

kesa_ui::LaunchDescription launch_description() {
    kesa_ui::LaunchDescription d;
    d.app_id = std::string(kAppId);
    d.extra_flags = {std::string(kSampleFlag)};
    d.scene_names = scene_names();
    d.build_root = build_root_widget;
    d.build_inputs = build_launch_inputs;
    d.build_scene_root = build_root_widget;
    d.render_screenshot = render_screenshot;
    d.max_windows = 1;
    d.default_window_size = [] { return kDefaultWindowSize; };
    d.restore_session = [] { return true; };
    return d;
}

}  // namespace pdf_viewer::app
