#pragma once
// The pickers of a GTK window: the desktop's file portal when one answers on
// the session bus, else GTK's own dialog over the window. An answer wakes the
// window so that its next frame polls it.
// Thread: created and shut down on the main thread; pick runs on pickers' own.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/ui/dialog_picker.h"
#include "platform/ui/pick_service.h"

namespace kesa_ui {

// The file portal's name for `window` ("x11:1e00003"), so that its dialogs
// sit over it; empty where there is none to give. The window must be realized.
std::string portal_window_handle(GtkWindow* window);

class WindowPickService final : public PickService, public std::enable_shared_from_this<WindowPickService> {
public:
    // `portal_parent`: the portal's handle of the window ("x11:…"), or empty.
    // `wake` runs on the main loop after an answer, until shut_down.
    WindowPickService(GtkWindow* parent, std::string portal_parent, std::function<void()> wake);

    PickOutcome pick(const PickRequest& request, PickCancel& cancel) override;
    void answered() override;

    // Cancels every picker still up and waits a little for their threads to
    // let go; later pickers answer cancelled. Thread: the main one, after its
    // loop ended and before the window goes.
    void shut_down();

private:
    DialogPicker m_dialogs;
    const std::string m_portal_parent;
    std::function<void()> m_wake;  // main thread only
    bool m_closed = false;         // main thread only

    std::mutex m_mutex;  // guards m_active
    std::condition_variable m_idle;
    std::set<PickCancel*> m_active;
};

}  // namespace kesa_ui
