#pragma once
// The launcher: parses the command line and runs the interactive window or
// the headless screenshot mode through the description's hooks.
// Thread: the process's main thread, which becomes the UI thread.

#include "platform/ui/launch_args.h"
#include "platform/ui/launch_description.h"
#include "platform/ui/theme.h"

namespace kesa_ui::launch {

// Exit statuses of run_or_exit.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a failed screenshot or start-up
inline constexpr int kExitUsage = 2;    // an unknown option or a malformed value

// The theme screenshots are drawn with.
Theme shot_theme(const LaunchArgs& args);

// Runs the program and returns its exit status; messages go to standard
// output (help, version) and standard error (errors).
int run(const LaunchDescription& description, int argc, char** argv);

// run() and then exits the process with its status.
[[noreturn]] void run_or_exit(const LaunchDescription& description, int argc, char** argv);

}  // namespace kesa_ui::launch
