/*
 * Turns the process arguments into an exit status. run takes the program name from argv[0], parses
 * the remaining arguments and picks help, version, a headless screenshot or the interactive
 * window. The screenshot and window paths go through the description's optional hooks, and a
 * missing hook is reported on standard error as a failure. run_or_exit wraps run, flushes both
 * standard streams and ends the process with that status.
 */
#include "platform/ui/launch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/store/autosave.h"
#include "platform/ui/gtk_host.h"
#include "platform/ui/state.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/widget.h"

namespace kesa_ui::launch {
namespace {

constexpr const char* kWindowTitle = "PDF Viewer";
constexpr const char* kDefaultProgram = "pdf-viewer";

// Falls back to the fixed name when argv[0] is missing or empty; otherwise it keeps only the last
// path component, so "/usr/bin/pdf-viewer" gives "pdf-viewer".
std::string program_name(int argc, char** argv) {
    if (argc < 1 || !argv[0] || !*argv[0]) return kDefaultProgram;
    return std::filesystem::path(argv[0]).filename().string();
}

void print_error(const std::string& program, const std::string& message) {
    std::fputs(fmt::format("{}: {}\n", program, message).c_str(), stderr);
}

// A description without a screenshot hook cannot honour --screenshot, so this is a failure (status
// 1), not a usage error; the hook's own error message is printed unchanged.
int run_screenshot(const LaunchDescription& description, const LaunchArgs& args,
                   const std::string& program) {
    if (!description.render_screenshot) {
        print_error(program, "this program has no screenshot mode");
        return kExitFailure;
    }
    if (auto status = description.render_screenshot(args); !status) {
        print_error(program, status.error().message);
        return kExitFailure;
    }
    return kExitOk;
}

// Prefers the hook that builds the full inputs; otherwise it wraps the widget from build_root in a
// default State, with nullptr as the last argument.
base::Result<LegacyLaunchInputs> build_inputs(const LaunchDescription& description,
                                              const LaunchArgs& args) {
    if (description.build_inputs) return description.build_inputs(args);
    if (!description.build_root) return base::fail("the program gave no root widget builder");
    auto root = description.build_root(args);
    if (!root) return base::fail("the root widget could not be built");
    return LegacyLaunchInputs(State(), std::move(root), nullptr);
}

int run_interactive(const LaunchDescription& description, const LaunchArgs& args,
                    const std::string& program) {
    auto inputs = build_inputs(description, args);
    if (!inputs) {
        print_error(program, inputs.error().message);
        return kExitFailure;
    }
    // The window size comes from the description's hook when one is given, else a
    // default-constructed WindowSize; the theme is always the light one.
    WindowOptions options{.program = program,
                          .title = kWindowTitle,
                          .app_id = description.app_id,
                          .size = description.default_window_size
                                      ? description.default_window_size()
                                      : WindowSize{},
                          .theme = Theme::light()};
    // A missing font only logs a warning and start-up continues.
    if (!font_available(options.theme.font_family))
        spdlog::warn("the UI font family \"{}\" is not installed; text falls back to another font",
                     options.theme.font_family);
    return run_window(*inputs, options);
}

}  // namespace

Theme shot_theme(const LaunchArgs&) { return Theme::light(); }

int run(const LaunchDescription& description, int argc, char** argv) {
    const std::string program = program_name(argc, argv);
    std::vector<std::string> args;
    // Null argv entries become empty strings, so the parser still sees every position in order.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    auto parsed = parse_command_line(args, description.extra_flags);
    // Any parse error exits with the usage status 2, after a hint that points to --help.
    if (!parsed) {
        print_error(program, parsed.error().message);
        std::fputs(fmt::format("Try '{} --help' for more information.\n", program).c_str(), stderr);
        return kExitUsage;
    }
    switch (parsed->mode) {
    case LaunchMode::Help:
        std::fputs(help_text(program, description.extra_flags, description.scene_names).c_str(),
                   stdout);
        return kExitOk;
    case LaunchMode::Version:
        // Prints the fixed program name rather than argv[0]'s, so a renamed binary still reports
        // "pdf-viewer".
        std::fputs(fmt::format("{} {}\n", kDefaultProgram, PV_VERSION).c_str(), stdout);
        return kExitOk;
    case LaunchMode::Screenshot: return run_screenshot(description, parsed->args, program);
    case LaunchMode::Window: break;
    }
    return run_interactive(description, parsed->args, program);
}

void run_or_exit(const LaunchDescription& description, int argc, char** argv) {
    const int status = run(description, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace kesa_ui::launch
