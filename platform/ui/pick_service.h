#pragma once
// How pickers are shown in this process. The window host installs a service
// for as long as its window runs; a test may install a scripted one. Each
// picker's own thread calls the installed service and waits in it.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/ui/pick_request.h"

namespace kesa_ui {

// The cancel side of one picker, shared by the UI thread (which cancels when
// the handle is dropped) and the picker's thread (which learns of it).
class PickCancel {
public:
    bool cancelled() const;
    // Marks the picker cancelled and runs the hook, once. Thread: any.
    void cancel();
    // Runs `hook` when the picker is cancelled: on the cancelling thread, or
    // at once on this one if it already was (so set a hook that takes a lock
    // without holding that lock). Replaces an earlier hook; an empty function
    // removes it, waiting for a hook that is running. Thread: the picker's.
    void on_cancel(std::function<void()> hook);

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_hook;
};

class PickService {
public:
    virtual ~PickService() = default;
    // Shows the picker and waits for its answer; a cancelled picker answers
    // PickCancelled. Thread: the picker's own.
    virtual PickOutcome pick(const PickRequest& request, PickCancel& cancel) = 0;
    // The answer is ready for the UI to poll: wake it if it sleeps.
    // Thread: the picker's own.
    virtual void answered() {}
};

// The answer of every picker while no service is installed.
inline constexpr std::string_view kNoPickService = "no window is open to show a file chooser";

// Installs `service` for the process (null removes it) and returns the one
// it replaces. Pickers already shown keep the service they started with.
std::shared_ptr<PickService> install_pick_service(std::shared_ptr<PickService> service);
std::shared_ptr<PickService> installed_pick_service();

// Installs a service for the lifetime of this object, then puts back the
// previous one.
class ScopedPickService {
public:
    explicit ScopedPickService(std::shared_ptr<PickService> service)
        : m_previous(install_pick_service(std::move(service))) {}
    ~ScopedPickService() { install_pick_service(std::move(m_previous)); }
    ScopedPickService(const ScopedPickService&) = delete;
    ScopedPickService& operator=(const ScopedPickService&) = delete;

private:
    std::shared_ptr<PickService> m_previous;
};

}  // namespace kesa_ui
