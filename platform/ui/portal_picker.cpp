/*
 * Shows a file picker through the desktop's file portal over D-Bus, on the picker's own thread.
 * pick_with_portal checks that a session bus is configured, makes a private main context this
 * thread's default, opens a private bus connection and probes the portal's version property. It
 * returns nullopt when any of these steps fails, so the caller can fall back to its own dialog.
 * run_dialog subscribes to the Response signal on the request path it expects, calls OpenFile or
 * SaveFile, and then iterates the private context until a response arrives or the picker is
 * cancelled. A cancelled picker then asks the portal to close its dialog. ThreadContext, ErrorText
 * and Subscription release their GLib resources on every return path.
 */
#include "platform/ui/portal_picker.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gio/gio.h>
#include <spdlog/spdlog.h>

namespace kesa_ui {
namespace {

constexpr const char* kPortalBus = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Bounds how long the probe waits before the caller falls back.
constexpr int kProbeTimeoutMs = 5000;
// Bounds the Close call made after a cancel; its result is ignored.
constexpr int kCloseTimeoutMs = 1000;
constexpr guint32 kResponseSuccess = 0;
constexpr guint32 kResponseCancelled = 1;
constexpr guint32 kMimeFilter = 1;
constexpr guint32 kGlobFilter = 0;
constexpr const char* kAllFilesLabel = "All files";

// Concurrent pickers run on different threads, so the atomic counter gives each its own token and
// therefore its own request path.
std::atomic<std::uint64_t> g_next_token{1};

// A private main context, the thread's default while the picker waits, so
// the bus delivers the portal's signal to this thread.
class ThreadContext {
public:
    // GDBus delivers a signal in the thread-default context that was current when the subscription
    // was made, so this must be pushed before any Subscription is created.
    ThreadContext() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~ThreadContext() {
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    GMainContext* get() const { return m_context; }

private:
    GMainContext* m_context;
};

struct ErrorText {
    GError* error = nullptr;
    ~ErrorText() { g_clear_error(&error); }
    // A call can fail without setting a GError; the fallback keeps the message non-empty.
    std::string text() const { return error ? error->message : "unknown error"; }
};

// Whether a session bus can be reached without starting one: GLib would
// otherwise launch a private bus daemon for this process, on which no
// portal ever runs.
bool session_bus_configured() {
    // Only a non-empty address counts.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // This is the per-user bus socket; the error_code overload makes an unreadable path count as
    // absent instead of throwing.
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

bool portal_answers(GDBusConnection* bus) {
    ErrorText error;
    // Any failure counts as no portal: no such service, no FileChooser interface, or no reply
    // within the timeout.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kPortalBus, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kFileChooser, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kProbeTimeoutMs, nullptr, &error.error);
    if (!reply) {
        spdlog::debug("no file portal on the session bus: {}", error.text());
        return false;
    }
    g_variant_unref(reply);
    return true;
}

// "a(sa(us))": each filter's label and MIME types; "All files" as a glob.
GVariant* filter_list(const PickRequest& request) {
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    for (const FileFilter& filter : request.filters()) {
        GVariantBuilder types;
        g_variant_builder_init(&types, G_VARIANT_TYPE("a(us)"));
        for (const std::string& mime : filter.mime_types)
            g_variant_builder_add(&types, "(us)", kMimeFilter, mime.c_str());
        // Passing the inner builder ends it into the filter's type list.
        g_variant_builder_add(&filters, "(sa(us))", filter.label.c_str(), &types);
    }
    // Added after every other filter, so it becomes the first entry, and so the current filter,
    // only when no other filter was added.
    if (request.offers_all_files()) {
        GVariantBuilder types;
        g_variant_builder_init(&types, G_VARIANT_TYPE("a(us)"));
        g_variant_builder_add(&types, "(us)", kGlobFilter, "*");
        g_variant_builder_add(&filters, "(sa(us))", kAllFilesLabel, &types);
    }
    return g_variant_builder_end(&filters);
}

// handle_token sets the last element of the request path, which is what lets request_path predict
// it before the call.
GVariant* call_options(const PickRequest& request, const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "accept_label", g_variant_new_string(request.accept_label().c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    // Asks for a single file, so only one URI is expected back.
    if (request.mode() == PickMode::Open) g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    if (request.mode() == PickMode::Save)
        g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(request.proposed_name().c_str()));
    if (!request.start_folder().empty())
        g_variant_builder_add(&options, "{sv}", "current_folder",
                              g_variant_new_bytestring(request.start_folder().c_str()));
    if (!request.filters().empty() || request.offers_all_files()) {
        GVariant* filters = filter_list(request);
        // The current filter is the first entry: the first filter added, or All files.
        if (g_variant_n_children(filters) > 0) {
            GVariant* first = g_variant_get_child_value(filters, 0);
            // The builder takes its own reference to the child, so ours is released right after.
            g_variant_builder_add(&options, "{sv}", "current_filter", first);
            g_variant_unref(first);
        }
        // The floating list is sunk by the builder here.
        g_variant_builder_add(&options, "{sv}", "filters", filters);
    }
    return g_variant_builder_end(&options);
}

// The request object the portal will answer on, named from our unique bus
// name and the token we pass.
std::string request_path(GDBusConnection* bus, const std::string& token) {
    // For a unique name ":1.42" and token "kesa_pick_7" this gives
    // /org/freedesktop/portal/desktop/request/1_42/kesa_pick_7.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
}

PickOutcome outcome_of_response(GVariant* parameters) {
    guint32 response = 0;
    GVariant* results = nullptr;
    // Response code 0 is success, 1 is the user's cancel, and any other code is reported as an
    // unexpected close.
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    PickOutcome outcome = PickCancelled{};
    if (response == kResponseSuccess) {
        const char** uris = nullptr;
        outcome = PickFailed{"the file chooser returned no file"};
        // "^a&s" borrows the strings from `results`, so only the array itself is freed below, and
        // only the first URI is used.
        if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
            GFile* file = g_file_new_for_uri(uris[0]);
            // g_file_get_path gives null for a URI with no local path, which is reported as a
            // failure.
            if (char* path = g_file_get_path(file)) {
                outcome = PickChosen{path};
                g_free(path);
            } else {
                outcome = PickFailed{"the chosen file is not on this computer"};
            }
            g_object_unref(file);
        }
        g_free(uris);
    } else if (response != kResponseCancelled) {
        outcome = PickFailed{"the file chooser closed unexpectedly"};
    }
    g_variant_unref(results);
    return outcome;
}

struct Waiting {
    std::optional<PickOutcome> outcome;
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
    auto& waiting = *static_cast<Waiting*>(data);
    // Only the first response counts, since a second subscription on the returned path may also
    // deliver one.
    if (!waiting.outcome) waiting.outcome = outcome_of_response(parameters);
}

class Subscription {
public:
    // The callback gets `waiting` with no free function, so `waiting` must outlive this object.
    Subscription(GDBusConnection* bus, const std::string& path, Waiting& waiting)
        : m_bus(bus),
          m_id(g_dbus_connection_signal_subscribe(bus, kPortalBus, kRequest, "Response", path.c_str(), nullptr,
                                                  G_DBUS_SIGNAL_FLAGS_NONE, on_response, &waiting, nullptr)) {}
    ~Subscription() { g_dbus_connection_signal_unsubscribe(m_bus, m_id); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    GDBusConnection* m_bus;
    guint m_id;
};

PickOutcome run_dialog(GDBusConnection* bus, GMainContext* context, const PickRequest& request, PickCancel& cancel,
                       const std::string& parent_window) {
    const std::string token = fmt::format("kesa_pick_{}", g_next_token.fetch_add(1));
    const std::string path = request_path(bus, token);
    Waiting waiting;
    // Subscribed before the call, so an answer that comes at once is not missed.
    Subscription subscription(bus, path, waiting);
    ErrorText error;
    // The call returns as soon as the portal has made the request object; the user's answer comes
    // later as a Response signal. A timeout of -1 asks for GDBus's default timeout.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kPortalBus, kPortalPath, kFileChooser, request.mode() == PickMode::Save ? "SaveFile" : "OpenFile",
        g_variant_new("(ss@a{sv})", parent_window.c_str(), request.title().c_str(), call_options(request, token)),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error.error);
    // A portal that answered the probe but refused the call gives a failure, not nullopt, so no
    // fallback dialog is shown.
    if (!reply) return PickFailed{error.text()};
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    const std::string answered_on = handle ? handle : path;
    g_variant_unref(reply);
    // An older portal names the request itself; listen there instead.
    std::optional<Subscription> moved;
    // The first subscription stays in place, so a response on either path is caught.
    if (answered_on != path) moved.emplace(bus, answered_on, waiting);

    // The hook runs on the cancelling thread; g_main_context_wakeup may be called from any thread
    // and makes the blocking iteration return so the loop can see the cancel.
    cancel.on_cancel([context] { g_main_context_wakeup(context); });
    while (!waiting.outcome && !cancel.cancelled()) g_main_context_iteration(context, TRUE);
    // Removing the hook waits for a hook that is running, so the context is still alive while it
    // runs.
    cancel.on_cancel({});
    // A response that arrived wins over a cancel that came at the same time.
    if (waiting.outcome) return *waiting.outcome;
    // Closing the request object asks the portal to take its dialog down.
    g_dbus_connection_call_sync(bus, kPortalBus, answered_on.c_str(), kRequest, "Close", nullptr, nullptr,
                                G_DBUS_CALL_FLAGS_NONE, kCloseTimeoutMs, nullptr, nullptr);
    return PickCancelled{};
}

// A connection of the picker's own, not the process's shared one: that one
// ends the process when the bus goes away, and belongs to the main thread.
GDBusConnection* connect_session_bus() {
    ErrorText error;
    // The lookup may fail when no session bus address can be found; that also means no portal.
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error.error);
    if (!address) {
        spdlog::debug("no session bus for the file portal: {}", error.text());
        return nullptr;
    }
    // The message-bus flag registers the connection with the bus, which gives it the unique name
    // request_path needs.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error.error);
    g_free(address);
    if (!bus) spdlog::debug("cannot reach the session bus for the file portal: {}", error.text());
    return bus;
}

}  // namespace

std::optional<PickOutcome> pick_with_portal(const PickRequest& request, PickCancel& cancel,
                                            const std::string& parent_window) {
    if (!session_bus_configured()) return std::nullopt;
    // Declared first, so it is popped only after the connection has been closed and released.
    ThreadContext context;
    GDBusConnection* bus = connect_session_bus();
    if (!bus) return std::nullopt;
    std::optional<PickOutcome> outcome;
    // Without an answering portal the outcome stays nullopt; with one, run_dialog always gives an
    // outcome.
    if (portal_answers(bus)) outcome = run_dialog(bus, context.get(), request, cancel, parent_window);
    // The connection is private, so it is closed explicitly before the last reference goes.
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return outcome;
}

}  // namespace kesa_ui
