#pragma once
// The three hooks the launcher calls back into: the root-widget builder, the
// launch-inputs builder of an interactive run and the screenshot renderer.
// Thread: the main thread, once per process, before the event loop starts.

#include <chrono>
#include <memory>

#include "app/launch_config.h"
#include "platform/base/result.h"
#include "platform/ui/launch_args.h"
#include "platform/ui/launch_description.h"
#include "platform/ui/legacy_launch_inputs.h"

namespace kesa_ui {
class Widget;
}

namespace pdf_viewer::app {

inline constexpr std::string_view kMissingScreenshotPath = "Missing screenshot path";
inline constexpr std::string_view kLoadingScene = "loading";
// How long a screenshot waits for open documents and pictures to settle.
inline constexpr std::chrono::seconds kVisualsLimit{15};

// Builds the application widget the start plan asks for. Always succeeds.
std::unique_ptr<kesa_ui::Widget> build_root_widget(const kesa_ui::LaunchArgs& args);

// Opens the review room of the workspace, builds the root widget and hands
// both to the launcher.
base::Result<kesa_ui::LegacyLaunchInputs> build_launch_inputs(const kesa_ui::LaunchArgs& args);

// Draws the window (or a scene) headlessly into the screenshot PNG.
base::Status render_screenshot(const kesa_ui::LaunchArgs& args);

// The launch description of this program.
kesa_ui::LaunchDescription launch_description();

}  // namespace pdf_viewer::app
