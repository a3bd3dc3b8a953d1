/*
 * Finds a viewer window on the session bus and calls its methods through GIO. connect takes the
 * session bus and lists every bus name. It keeps the process ids that window_pid_of recognises for
 * this application, picks one, and stores the bus names derived from that pid in the Connection.
 * call then sends one method to that name, expects a single string reply and parses it as JSON.
 * list_resources, resolve and invoke differ only in method, arguments and timeout.
 */
#include "tools/room/window_bus.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gio/gio.h>

#include "actions/app_identity.h"
#include "platform/actions/action_bus_names.h"

namespace pdf_viewer::tools {
namespace {

constexpr int kQuickCallMs = 10'000;

// Takes ownership of the error: its message is copied and the error is then cleared; a null error
// gives "unknown error".
std::string take_message(GError* error) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// The process ids of the viewer windows that own a name on the bus.
base::Result<std::vector<std::uint64_t>> running_windows(GDBusConnection* connection) {
    GError* error = nullptr;
    // ListNames on the bus daemon returns every name currently on the bus as an array of strings.
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kQuickCallMs,
                                                  nullptr, &error);
    if (!reply) return base::fail(base::ErrorKind::Io, "listing the session bus: {}", take_message(error));
    std::vector<std::uint64_t> pids;
    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &names);
    // "&s" borrows each string from the variant without copying, and g_variant_iter_loop frees the
    // previous item on each round; names that window_pid_of does not recognise are skipped.
    while (g_variant_iter_loop(names, "&s", &name))
        if (auto pid = kesa_actions::window_pid_of(actions::kAppId, name)) pids.push_back(*pid);
    g_variant_iter_free(names);
    g_variant_unref(reply);
    // Sorted so that messages list the processes in ascending order.
    std::ranges::sort(pids);
    return pids;
}

// A wanted pid must be among the running ones; without one, exactly one window must be running.
// Example: pids {12, 40} and no --window give a Refused error naming "12, 40".
base::Result<std::uint64_t> choose_window(const std::vector<std::uint64_t>& pids, std::optional<std::uint64_t> wanted) {
    if (pids.empty()) return base::fail(base::ErrorKind::NotFound, "no PDF Viewer window is running on the session bus");
    if (wanted) {
        if (std::ranges::find(pids, *wanted) != pids.end()) return *wanted;
        return base::fail(base::ErrorKind::NotFound, "no PDF Viewer window of process {} (running: {})", *wanted,
                          fmt::join(pids, ", "));
    }
    if (pids.size() > 1)
        return base::fail(base::ErrorKind::Refused, "several PDF Viewer windows are running (processes {}); pick one with --window PID",
                          fmt::join(pids, ", "));
    return pids.front();
}

}  // namespace

// Holds the bus reference from g_bus_get_sync and drops it on destruction; names holds the chosen
// window's bus name, object path and interface.
struct WindowBus::Connection {
    GDBusConnection* bus = nullptr;
    kesa_actions::ActionBusNames names;
    ~Connection() {
        if (bus) g_object_unref(bus);
    }
};

WindowBus::WindowBus(std::unique_ptr<Connection> connection, std::uint64_t pid)
    : m_connection(std::move(connection)), m_pid(pid) {}
// Defaulted here, where Connection is a complete type, as unique_ptr needs it for moving and
// destroying.
WindowBus::WindowBus(WindowBus&&) noexcept = default;
WindowBus::~WindowBus() = default;

base::Result<WindowBus> WindowBus::connect(std::optional<std::uint64_t> pid) {
    auto connection = std::make_unique<Connection>();
    GError* error = nullptr;
    connection->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // On failure the connection has no bus, and its destructor skips the unref.
    if (!connection->bus) return base::fail(base::ErrorKind::Io, "cannot reach the session bus: {}", take_message(error));
    const auto pids = TRY(running_windows(connection->bus));
    const std::uint64_t chosen = TRY(choose_window(pids, pid));
    connection->names = kesa_actions::action_bus_names(actions::kAppId, chosen);
    return WindowBus(std::move(connection), chosen);
}

// `parameters` is a GVariant, possibly null; a floating one from g_variant_new is consumed by
// g_dbus_connection_call_sync. The reply must be a single string.
base::Result<nlohmann::json> WindowBus::call(const char* method, void* parameters, int timeout_ms) const {
    GError* error = nullptr;
    const auto& names = m_connection->names;
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection->bus, names.bus_name.c_str(), names.object_path.c_str(), names.interface_name.c_str(), method,
        static_cast<GVariant*>(parameters), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
    if (!reply) return base::fail(base::ErrorKind::Io, "the window of process {} did not answer: {}", m_pid, take_message(error));
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    // Parsing with exceptions disabled yields a discarded value on bad text; the reply is released
    // only after parsing because `text` points into it.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    g_variant_unref(reply);
    if (json.is_discarded()) return base::fail(base::ErrorKind::Corrupt, "the window answered with malformed JSON");
    return json;
}

base::Result<nlohmann::json> WindowBus::list_resources() const { return call("ListResources", nullptr, kQuickCallMs); }

base::Result<nlohmann::json> WindowBus::resolve(const std::string& address) const {
    return call("Resolve", g_variant_new("(s)", address.c_str()), kQuickCallMs);
}

base::Result<nlohmann::json> WindowBus::invoke(const std::string& address, const std::string& action,
                                               const nlohmann::json& arguments) const {
    // A timeout of G_MAXINT tells GDBus to wait without limit.
    return call("Invoke", g_variant_new("(sss)", address.c_str(), action.c_str(), arguments.dump().c_str()),
                G_MAXINT);
}

}  // namespace pdf_viewer::tools
