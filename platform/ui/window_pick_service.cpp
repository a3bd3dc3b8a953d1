/*
 * Runs each pick on the calling picker thread, trying the file portal first and falling back to
 * GTK's dialog. Each pick's cancel token is kept in a mutex-guarded set while it runs. This lets
 * shut_down, on the main thread, cancel all of them and wait a bounded time for them to leave.
 * answered hops onto the main loop to call the wake callback.
 */
#include "platform/ui/window_pick_service.h"

#include <chrono>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "platform/ui/portal_picker.h"

// Last: X11's headers define macros (None, Status, Bool) that clash with names elsewhere.
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace kesa_ui {
namespace {

constexpr auto kShutDownWait = std::chrono::seconds(2);

using ServiceRef = std::shared_ptr<WindowPickService>;

}  // namespace

std::string portal_window_handle(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    // Only X11 surfaces get a handle; other platforms fall through to the empty string.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface && GDK_IS_X11_SURFACE(surface))
        return fmt::format("x11:{:x}", gdk_x11_surface_get_xid(surface));
#endif
    (void)window;
    return {};
}

WindowPickService::WindowPickService(GtkWindow* parent, std::string portal_parent, std::function<void()> wake)
    : m_dialogs(parent), m_portal_parent(std::move(portal_parent)), m_wake(std::move(wake)) {}

PickOutcome WindowPickService::pick(const PickRequest& request, PickCancel& cancel) {
    {
        std::lock_guard lock(m_mutex);
        // The token is registered before the cancelled check, so a shut_down that runs after this
        // point cancels it and waits for it.
        m_active.insert(&cancel);
    }
    PickOutcome outcome = PickCancelled{};
    if (!cancel.cancelled()) {
        // An empty answer means the portal could not serve the request, so the GTK dialog takes
        // over.
        if (auto answer = pick_with_portal(request, cancel, m_portal_parent))
            outcome = std::move(*answer);
        else
            outcome = m_dialogs.pick(request, cancel);
    }
    std::lock_guard lock(m_mutex);
    m_active.erase(&cancel);
    // Wakes shut_down's wait so it can recheck whether the set is empty.
    m_idle.notify_all();
    return outcome;
}

void WindowPickService::answered() {
    // A null context means the default main context. The heap-held shared_ptr keeps the service
    // alive until the callback runs, and the destroy function frees it. shared_from_this requires
    // the service to be owned by a shared_ptr.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto& self = **static_cast<ServiceRef*>(data);
            // After shut_down, answers still queued reach the callback but wake nothing.
            if (!self.m_closed && self.m_wake) self.m_wake();
            return G_SOURCE_REMOVE;
        },
        new ServiceRef(shared_from_this()), [](gpointer data) { delete static_cast<ServiceRef*>(data); });
}

void WindowPickService::shut_down() {
    m_closed = true;
    m_wake = {};
    m_dialogs.shut_down();
    std::unique_lock lock(m_mutex);
    for (PickCancel* cancel : m_active) cancel->cancel();
    // The predicate form returns once the set is empty, or after two seconds with pickers still
    // running.
    m_idle.wait_for(lock, kShutDownWait, [&] { return m_active.empty(); });
}

}  // namespace kesa_ui
