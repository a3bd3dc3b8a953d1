/*
 * Publishes a window's action surface on the session bus and answers its callers with JSON text.
 * Once the bus connection is up, one object is registered whose methods list resources, resolve an
 * address and invoke an action. An invocation whose outcome is Pending keeps its call in
 * `waiting`, and a single 100 ms timer polls the surface until each finishes and is answered.
 * Every path that may change the window calls `wake`. The destructor answers the calls still
 * waiting, then stops the timer, gives up the name and unregisters the object.
 */
#include "platform/ui/action_bus.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gio/gio.h>
#include <spdlog/spdlog.h>

#include "platform/actions/action_json.h"
#include "platform/actions/action_json_arguments.h"
#include "platform/ui/action_surface.h"

namespace kesa_ui {
namespace {

using Json = nlohmann::ordered_json;
// Interval of the timer that polls pending invocations.
constexpr guint kPollMs = 100;

// Every argument and result is a string carrying JSON text; the single interface becomes
// node->interfaces[0], which on_bus registers.
std::string introspection(const std::string& interface_name) {
    return "<node><interface name='" + interface_name +
           "'>"
           "<method name='ListResources'><arg type='s' name='resources' direction='out'/></method>"
           "<method name='Resolve'><arg type='s' name='address' direction='in'/>"
           "<arg type='s' name='resource' direction='out'/></method>"
           "<method name='Invoke'><arg type='s' name='address' direction='in'/>"
           "<arg type='s' name='action' direction='in'/><arg type='s' name='arguments' direction='in'/>"
           "<arg type='s' name='result' direction='out'/></method>"
           "</interface></node>";
}

// Every method replies with one string holding compact JSON.
void reply(GDBusMethodInvocation* call, const Json& json) {
    g_dbus_method_invocation_return_value(call, g_variant_new("(s)", json.dump().c_str()));
}

}  // namespace

struct ActionBus::Impl {
    Impl(kesa_actions::ActionBusNames names_, ActionSurface& surface_, State& state_, std::function<void()> wake_)
        : names(std::move(names_)), surface(surface_), state(state_), wake(std::move(wake_)) {}

    kesa_actions::ActionBusNames names;
    ActionSurface& surface;  // borrowed, see the constructor
    State& state;            // borrowed, see the constructor
    std::function<void()> wake;
    GDBusNodeInfo* node = nullptr;
    GDBusConnection* connection = nullptr;
    guint owner_id = 0;
    guint registration_id = 0;
    guint poll_id = 0;
    // Paired with the process id in each InvocationId; it advances only for invocations that
    // parsed.
    std::uint64_t next_invocation = 1;
    struct Waiting {
        kesa_actions::InvocationId id;
        GDBusMethodInvocation* call;  // answered exactly once
    };
    std::vector<Waiting> waiting;

    void handle(const gchar* method, GVariant* parameters, GDBusMethodInvocation* call);
    void handle_invoke(GVariant* parameters, GDBusMethodInvocation* call);
    bool poll_waiting();
};

// A Resolve for an unknown address answers JSON null rather than an error; unknown method names
// get a D-Bus error.
void ActionBus::Impl::handle(const gchar* method, GVariant* parameters, GDBusMethodInvocation* call) {
    const std::string_view name = method;
    if (name == "ListResources") return reply(call, kesa_actions::resource_json(surface.list_resources()));
    if (name == "Resolve") {
        const char* address = nullptr;
        // "&s" borrows the string from `parameters` instead of copying it, so it is valid only
        // during this call.
        g_variant_get(parameters, "(&s)", &address);
        const auto resource = surface.resolve(address);
        return reply(call, resource ? kesa_actions::resource_json(*resource) : Json());
    }
    if (name == "Invoke") return handle_invoke(parameters, call);
    g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
}

void ActionBus::Impl::handle_invoke(GVariant* parameters, GDBusMethodInvocation* call) {
    const char *address = nullptr, *action = nullptr, *arguments = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &address, &action, &arguments);
    auto invocation = kesa_actions::invocation_from_json(action, arguments);
    // A malformed action or arguments is refused before an id is taken.
    if (!invocation) return reply(call, kesa_actions::refusal_json(invocation.error()));
    const kesa_actions::InvocationId id{static_cast<std::uint64_t>(getpid()), next_invocation++};
    auto outcome = invoke(surface, address, *invocation, id, state);
    wake();
    if (!outcome) {
        spdlog::info("action {} on {} refused: {}", action, address, outcome.error().message);
        return reply(call, kesa_actions::refusal_json(outcome.error()));
    }
    spdlog::info("action {} on {} invoked from the session bus", action, address);
    // Only a Pending outcome waits; every other one is answered now.
    if (!std::holds_alternative<kesa_actions::outcome::Pending>(*outcome))
        return reply(call, kesa_actions::outcome_json(*outcome));
    waiting.push_back({id, call});
    // One timer serves all waiting calls; it resets poll_id itself when it stops, so the next
    // pending invocation starts a fresh one.
    if (poll_id == 0)
        poll_id = g_timeout_add(kPollMs, [](gpointer data) -> gboolean {
            auto& impl = *static_cast<Impl*>(data);
            if (impl.poll_waiting()) return G_SOURCE_CONTINUE;
            impl.poll_id = 0;
            return G_SOURCE_REMOVE;
        }, this);
}

// Answers the invocations that finished; true while some still wait.
bool ActionBus::Impl::poll_waiting() {
    std::erase_if(waiting, [&](const Waiting& w) {
        // An empty result means still running; finished entries are answered, wake the window and
        // leave the list in one pass.
        auto outcome = surface.poll(w.id, false);
        if (!outcome) return false;
        reply(w.call, kesa_actions::outcome_json(*outcome));
        wake();
        return true;
    });
    return !waiting.empty();
}

ActionBus::ActionBus(kesa_actions::ActionBusNames names, ActionSurface& surface, State& state,
                     std::function<void()> wake)
    : m_impl(std::make_unique<Impl>(std::move(names), surface, state, std::move(wake))) {
    Impl& impl = *m_impl;
    GError* error = nullptr;
    impl.node = g_dbus_node_info_new_for_xml(introspection(impl.names.interface_name).c_str(), &error);
    // With no interface description nothing is owned or exported; the destructor's zero checks
    // cover that.
    if (!impl.node) {
        spdlog::warn("action bus: {}", error ? error->message : "bad interface description");
        g_clear_error(&error);
        return;
    }
    // Static because register_object keeps the pointer after this constructor returns; only method
    // calls are handled, no properties.
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* call, gpointer data) { static_cast<Impl*>(data)->handle(method, parameters, call); },
        nullptr, nullptr, {}};
    // Runs once connected, before the name is acquired, so the object is exported by the time
    // clients can see the name.
    auto on_bus = [](GDBusConnection* connection, const gchar*, gpointer data) {
        auto& impl = *static_cast<Impl*>(data);
        GError* error = nullptr;
        impl.connection = G_DBUS_CONNECTION(g_object_ref(connection));
        impl.registration_id = g_dbus_connection_register_object(
            connection, impl.names.object_path.c_str(), impl.node->interfaces[0], &vtable, &impl, nullptr, &error);
        if (!impl.registration_id) spdlog::warn("action bus: {}", error ? error->message : "could not export");
        g_clear_error(&error);
    };
    auto on_name = [](GDBusConnection*, const gchar* name, gpointer) {
        spdlog::info("actions published on the session bus as {}", name);
    };
    auto on_lost = [](GDBusConnection* connection, const gchar* name, gpointer) {
        // A null connection means no session bus could be reached at all.
        if (!connection) spdlog::info("no session bus: the window's actions are not published");
        else spdlog::warn("action bus: the name {} is taken", name);
    };
    // The user data is the heap-allocated Impl, whose address stays fixed for the bus's lifetime.
    impl.owner_id = g_bus_own_name(G_BUS_TYPE_SESSION, impl.names.bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   on_bus, on_name, on_lost, &impl, nullptr);
}

ActionBus::~ActionBus() {
    Impl& impl = *m_impl;
    // Each waiting call is polled once more with true, its result ignored, then answered as
    // failed.
    for (const Impl::Waiting& w : impl.waiting) {
        (void)impl.surface.poll(w.id, true);
        reply(w.call, kesa_actions::outcome_json(kesa_actions::outcome::Failed{"window_closed", "the window closed"}));
    }
    // Removed first so the timer cannot fire into an Impl being torn down.
    if (impl.poll_id) g_source_remove(impl.poll_id);
    if (impl.owner_id) g_bus_unown_name(impl.owner_id);
    if (impl.connection) {
        if (impl.registration_id) g_dbus_connection_unregister_object(impl.connection, impl.registration_id);
        // Flushed so the replies queued above reach their callers before the connection is
        // dropped.
        g_dbus_connection_flush_sync(impl.connection, nullptr, nullptr);
        g_object_unref(impl.connection);
    }
    // Freed last: the registration used its interface info.
    if (impl.node) g_dbus_node_info_unref(impl.node);
}

}  // namespace kesa_ui
