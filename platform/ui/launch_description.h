#pragma once
// The application's description for the launcher: identity, accepted flags,
// screenshot scenes and the hooks the launcher calls back into. Entries are
// kept in a fixed order so that every application fills the same shape;
// entries the launcher does not consult yet are marked "reserved".
// Thread: built and read on the main thread; the hooks run on the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/ui/launch_args.h"
#include "platform/ui/legacy_launch_inputs.h"

namespace kesa_ui {

class Widget;

struct WindowSize {
    std::uint32_t width = 1280;  // logical pixels
    std::uint32_t height = 800;
};

using RootBuilder = std::function<std::unique_ptr<Widget>(const LaunchArgs&)>;
using InputsBuilder = std::function<base::Result<LegacyLaunchInputs>(const LaunchArgs&)>;
using ScreenshotRenderer = std::function<base::Status(const LaunchArgs&)>;
using Hook = std::function<void()>;

struct LaunchDescription {
    std::string app_id;                          // 1: reverse-DNS application identifier
    std::vector<std::string> mime_types;         // 2: reserved
    std::vector<std::string> url_schemes;        // 3: reserved
    std::vector<std::string> extra_flags;        // 4: flags the application accepts ("--sample")
    std::vector<std::string> extra_options;      // 5: reserved
    std::vector<std::string> scene_names;        // 6: screenshot scenes, listed by --help
    std::array<Hook, 5> early_hooks{};           // 7: reserved
    RootBuilder build_root;                      // 8: the root widget for an interactive run
    InputsBuilder build_inputs;                  // 9: state, root widget, records, autosave
    RootBuilder build_scene_root;                // 10: the root widget of a screenshot scene
    ScreenshotRenderer render_screenshot;        // 11: headless screenshot mode
    std::array<Hook, 4> late_hooks{};            // 12: reserved
    std::uint32_t max_windows = 1;               // 13: windows per process
    std::function<WindowSize()> default_window_size;  // 14: initial window size
    std::function<bool()> restore_session;       // 15: reserved
    Hook persistence_opener;                     // 16: reserved; rooms are opened by build_inputs
    std::array<bool, 4> options{true, false, true, true};  // 17: reserved
};

}  // namespace kesa_ui
