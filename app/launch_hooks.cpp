#include "app/launch_hooks.h"

#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "app/pdf_operation.h"
#include "app/sample_document.h"
#include "app/scenes.h"
#include "engine/blob_access.h"
#include "platform/store/blob_store.h"
#include "platform/store/open_room.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/launch.h"
#include "platform/ui/state.h"

namespace pdf_viewer::app {
namespace {

constexpr kesa_ui::WindowSize kDefaultWindowSize{1280, 800};

// What an interactive run hands the application besides the launch
// arguments: the room's content store and why the room is degraded, if it is.
struct RoomServices {
    engine::BlobAccess blobs;
    std::optional<std::string> degraded_reason;
};

std::unique_ptr<PdfApp> build_app(const kesa_ui::LaunchArgs& args, RoomServices services) {
    const StartPlan plan = choose_start(args);
    auto app = std::make_unique<PdfApp>(process_env(), std::move(services.blobs));
    switch (plan.kind) {
    case StartKind::Scene: set_up_scene(*app, plan.scene, plan.path); break;
    case StartKind::Sample: app->show_sample(build_sample_document()); break;
    case StartKind::OpenFile: app->start_open(*plan.path); break;
    case StartKind::Empty: break;
    }
    // Shown after the open so that the room's trouble is what the user reads first.
    if (services.degraded_reason) app->set_status_message(*services.degraded_reason);
    return app;
}

}  // namespace

// Screenshots and scenes keep imported files in memory: nothing from such a
// run is persisted.
std::unique_ptr<kesa_ui::Widget> build_root_widget(const kesa_ui::LaunchArgs& args) {
    return build_app(args, RoomServices{engine::blob_access_from(vdoc::blobstore::BlobStore::in_memory()), {}});
}

base::Result<kesa_ui::LegacyLaunchInputs> build_launch_inputs(const kesa_ui::LaunchArgs& args) {
    const EnvLookup env = process_env();
    const LaunchIdentity identity = launch_identity(env, kAppId);
    persist::OpenedRoom room = persist::open_room(kAppId, identity.workspace);
    auto reason = room.records->degraded_reason();
    if (reason) spdlog::warn("{}", *reason);
    kesa_ui::State state;
    auto root = build_app(args, RoomServices{engine::blob_access_from(room.blobs), reason});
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
    // The "loading" scene's spinner never settles; it is drawn as it is.
    const bool settle = args.scene != kLoadingScene;
    if (settle) TRY_STATUS(harness.wait_for_visuals(kVisualsLimit));
    if (!args.operations.empty()) {
        TRY_STATUS(harness.apply_operations(kOperationType, args.operations));
        // A new page or zoom asks for pictures that are not there yet.
        if (settle) TRY_STATUS(harness.wait_for_visuals(kVisualsLimit));
    }
    if (!args.screenshot_path) return base::fail(std::string(kMissingScreenshotPath));
    TRY_STATUS(harness.render_png(*args.screenshot_path));
    if (args.state_path) TRY_STATUS(harness.write_view_state(*args.state_path));
    if (args.a11y_dump_path) TRY_STATUS(harness.write_access_tree(*args.a11y_dump_path));
    return {};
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
