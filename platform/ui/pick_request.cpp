/*
 * Runs each file picker on a detached thread of its own that shares one PickShared block with the
 * UI's PickHandle. The thread asks the service that was installed when send() ran. It stores the
 * outcome under the block's mutex unless the picker was cancelled, then calls the service's
 * answered(). poll() takes that outcome under the same mutex, so it is handed over once. Dropping
 * or reassigning a handle cancels through PickCancel, whose hook runs under its own lock so the
 * picker can remove it safely.
 */
#include "platform/ui/pick_request.h"

#include <pthread.h>

#include <mutex>
#include <system_error>
#include <thread>

#include <spdlog/spdlog.h>

#include "platform/ui/pick_service.h"

namespace kesa_ui {

namespace detail {

struct PickShared {
    std::mutex mutex;
    std::optional<PickOutcome> outcome;
    PickCancel cancel;
};

}  // namespace detail

namespace {

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t kThreadNameBytes = 15;

std::mutex g_service_mutex;
std::shared_ptr<PickService> g_service;

void run_picker(const PickRequest& request, detail::PickShared& shared,
                const std::shared_ptr<PickService>& service) {
    // pthread_setname_np fails on Linux for a name longer than 15 bytes, which would leave the
    // thread unnamed, so the name is cut first.
    const std::string name = request.name_of_thread().substr(0, kThreadNameBytes);
    pthread_setname_np(pthread_self(), name.c_str());
    // Stays the answer when no service was installed at send time.
    PickOutcome outcome = PickFailed{std::string(kNoPickService)};
    if (service) {
        try {
            outcome = service->pick(request, shared.cancel);
        } catch (const std::exception& error) {
            // A throwing service still gives the UI an answer instead of ending the thread with an
            // uncaught exception.
            outcome = PickFailed{error.what()};
        }
    }
    // The service's cancel hook refers to its own state, which ends here.
    shared.cancel.on_cancel({});
    {
        std::lock_guard lock(shared.mutex);
        // A cancelled picker has no handle left to poll, so its outcome is dropped and the UI is
        // not woken.
        if (shared.cancel.cancelled()) return;
        shared.outcome = std::move(outcome);
    }
    if (service) service->answered();
}

}  // namespace

bool PickCancel::cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

// The hook runs under the lock, so a picker thread that removes it waits for
// a hook that is running to finish before its state goes away.
void PickCancel::cancel() {
    std::lock_guard lock(m_mutex);
    // A second cancel does nothing, so the hook runs at most once.
    if (m_cancelled) return;
    m_cancelled = true;
    if (m_hook) std::exchange(m_hook, {})();
}

void PickCancel::on_cancel(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    // The picker set its hook too late to be run by cancel(), so it runs here at once.
    if (m_cancelled) {
        m_hook = {};
        if (hook) hook();
        return;
    }
    m_hook = std::move(hook);
}

std::shared_ptr<PickService> install_pick_service(std::shared_ptr<PickService> service) {
    std::lock_guard lock(g_service_mutex);
    return std::exchange(g_service, std::move(service));
}

std::shared_ptr<PickService> installed_pick_service() {
    std::lock_guard lock(g_service_mutex);
    return g_service;
}

PickHandle::~PickHandle() { cancel(); }

// The handle's own picker is cancelled before it takes over the other's; the moved-from handle is
// left empty, so its destructor cancels nothing.
PickHandle& PickHandle::operator=(PickHandle&& other) noexcept {
    if (this != &other) {
        cancel();
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

void PickHandle::cancel() {
    if (m_shared) m_shared->cancel.cancel();
    m_shared.reset();
}

std::optional<PickOutcome> PickHandle::poll() {
    if (!m_shared) return std::nullopt;
    std::lock_guard lock(m_shared->mutex);
    // Leaves nullopt behind, so a later poll returns nothing until a new outcome is stored.
    return std::exchange(m_shared->outcome, std::nullopt);
}

PickRequest PickRequest::open(std::string title, std::string accept_label) {
    PickRequest request;
    request.m_mode = PickMode::Open;
    request.m_title = std::move(title);
    request.m_accept_label = std::move(accept_label);
    return request;
}

PickRequest PickRequest::save(std::string title, std::string accept_label, std::string proposed_name) {
    PickRequest request;
    request.m_mode = PickMode::Save;
    request.m_title = std::move(title);
    request.m_accept_label = std::move(accept_label);
    request.m_proposed_name = std::move(proposed_name);
    return request;
}

PickRequest& PickRequest::all_files(bool offered) {
    m_all_files = offered;
    return *this;
}

PickRequest& PickRequest::thread_name(std::string name) {
    m_thread_name = std::move(name);
    return *this;
}

PickRequest& PickRequest::filter(FileFilter filter) {
    m_filters.push_back(std::move(filter));
    return *this;
}

PickRequest& PickRequest::folder(std::filesystem::path folder) {
    m_folder = std::move(folder);
    return *this;
}

std::optional<PickHandle> PickRequest::send() const {
    // The block lives as long as either the handle or the picker thread still holds it.
    auto shared = std::make_shared<detail::PickShared>();
    try {
        // The request is copied into the thread, so the caller's request may go away after send()
        // returns.
        std::thread([request = *this, shared, service = installed_pick_service()] {
            run_picker(request, *shared, service);
        }).detach();
    } catch (const std::system_error& error) {
        // std::thread throws system_error when the system cannot start a thread; no handle is
        // returned then.
        spdlog::warn("the file picker thread could not start: {}", error.what());
        return std::nullopt;
    }
    return PickHandle(std::move(shared));
}

}  // namespace kesa_ui
