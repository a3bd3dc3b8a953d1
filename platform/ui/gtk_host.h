#pragma once
// The interactive host: a GTK 4 window with one drawing area in which our
// own frame loop draws. GTK events become kesa_ui events; frames are drawn
// only when the root widget asks for them, so an idle window uses no CPU.
// SIGTERM and SIGINT end the loop cleanly like closing the window.
// Thread: the main thread (GTK's).

#include <string>

#include "platform/ui/launch_description.h"
#include "platform/ui/theme.h"

namespace kesa_ui {

struct WindowOptions {
    std::string program;  // the program's name, as the system and assistive clients list it
    std::string title;
    std::string app_id;  // names the window's actions on the session bus; empty: not published
    WindowSize size;
    Theme theme;
};

// Runs the window until it is closed or the process is asked to stop.
// Returns the exit status: 0 on a close or a stop signal, 1 when no display
// could be opened. Flushes `inputs` (records and autosave) before returning.
int run_window(LegacyLaunchInputs& inputs, const WindowOptions& options);

}  // namespace kesa_ui
