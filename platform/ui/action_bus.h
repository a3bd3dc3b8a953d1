#pragma once
// A window's actions on the session bus: owns the window's bus name and
// exports its action surface there (names and methods: action_bus_names.h).
// Calls arrive on the GTK main loop, so they run on the UI thread between
// frames; after each call that may have changed something the window is
// woken for a frame. An invocation that is still pending (a file operation
// waiting for its picker or the PDF worker) is answered once it finishes.
// Without a session bus nothing is exported and the window runs as before.
// Thread: the main thread (GTK's).

#include <functional>
#include <memory>

#include "platform/actions/action_bus_names.h"

namespace kesa_ui {

class ActionSurface;
class State;

class ActionBus {
public:
    // `surface` and `state` are borrowed: the host owns both and destroys
    // the bus before them. `wake` asks the window for a frame.
    ActionBus(kesa_actions::ActionBusNames names, ActionSurface& surface, State& state, std::function<void()> wake);
    // Answers invocations still pending as failed ("the window closed"),
    // unexports the object and gives up the name.
    ~ActionBus();
    ActionBus(const ActionBus&) = delete;
    ActionBus& operator=(const ActionBus&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace kesa_ui
