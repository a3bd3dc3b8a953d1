// A window's actions on a private session bus, called the way another
// program calls them: bad and hostile arguments, confirmation, answers that
// wait for the operation, and the window closing while a call waits.

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/actions/action_bus_names.h"
#include "platform/ui/action_bus.h"
#include "platform/ui/action_surface.h"
#include "platform/ui/state.h"
#include "tests/platform_ui/private_bus.h"

namespace kesa_ui {
namespace {

namespace fs = std::filesystem;
using kesa_actions::ActionSpec;
using kesa_actions::InvocationId;
using kesa_actions::InvokeOutcome;
using kesa_actions::Operation;
using kesa_actions::Resource;
using Json = nlohmann::json;

// The only address that resolve accepts; every Invoke call in these tests targets it.
constexpr std::string_view kAddress = "test.doc:1";

// A published document with three actions: "note" takes any arguments,
// "erase" is destructive, "export" answers later (as a save waits for its
// picker).
class TestSurface : public ActionSurface {
  public:
    // Listing and resolving both build a fresh resource, so the surface keeps no resource state,
    // only the records below.
    Resource list_resources() const override { return root(); }
    std::optional<Resource> resolve(std::string_view address) const override {
        if (address == kAddress) return root();
        return std::nullopt;
    }
    // Records every operation that reaches it. An export is parked by id and answered later
    // through poll; every other operation completes at once.
    InvokeOutcome perform(const InvocationId& id, const Operation& operation, State&) override {
        performed.push_back(operation);
        if (operation.type == "test.export") {
            pending.push_back(id);
            return kesa_actions::outcome::Pending{};
        }
        return kesa_actions::outcome::Completed{};
    }
    // nullopt means still running. A cancel request is recorded and answered with Cancelled
    // whatever export_finished says.
    std::optional<InvokeOutcome> poll(const InvocationId& id, bool cancel) override {
        if (cancel) {
            cancelled.push_back(id);
            return kesa_actions::outcome::Cancelled{"cancelled"};
        }
        if (!export_finished) return std::nullopt;
        return kesa_actions::outcome::Completed{};
    }

    // Public so tests can see what ran, what waited and what was cancelled, and can let waiting
    // exports finish.
    std::vector<Operation> performed;
    std::vector<InvocationId> pending;
    std::vector<InvocationId> cancelled;
    // Shared by all parked exports: once it is set, every poll that is not a cancel reports
    // Completed.
    bool export_finished = false;

  private:
    static Resource root() {
        Resource doc{"test.document", std::string(kAddress), "Report", {}, {}};
        // Copies the whole argument object into the payload as a JSON string, so tests see exactly
        // which arguments reached the surface.
        doc.with_action(ActionSpec::encoded("note", "Note", [](const kesa_actions::ActionArgs& args) {
            return base::Result<Operation>(Operation{"test.note", args.json().dump()});
        }));
        doc.with_action(ActionSpec::fixed("erase", "Erase", Operation{"test.erase", {}}).destructive());
        doc.with_action(ActionSpec::fixed("export", "Export", Operation{"test.export", {}}));
        return doc;
    }
};

// One bus for the whole suite: GIO keeps one session connection per process.
class ActionBusCalls : public ::testing::Test {
  protected:
    // Starts a private dbus-daemon in a temporary directory for this process and points
    // DBUS_SESSION_BUS_ADDRESS at it. Any earlier value is saved so TearDownTestSuite can put it
    // back.
    static void SetUpTestSuite() {
        // Allocated on the heap so teardown can free it and reset the static pointer; the pid in
        // the name keeps separate test processes apart.
        s_dir = new fs::path(fs::temp_directory_path() / ("action-bus-" + std::to_string(getpid())));
        fs::create_directories(*s_dir);
        s_bus = new testing::PrivateBus(*s_dir);
        if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) s_previous = new std::string(previous);
        // If the daemon gave no address, the variable is left as it was and SetUp fails each test.
        if (!s_bus->address().empty()) setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address().c_str(), 1);
    }
    static void TearDownTestSuite() {
        // Puts back the caller's session address, or removes the one this suite set.
        if (s_previous) setenv("DBUS_SESSION_BUS_ADDRESS", s_previous->c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
        delete s_previous;
        delete s_bus;
        // Errors while removing are ignored, so a leftover directory cannot fail the suite.
        std::error_code ignored;
        fs::remove_all(*s_dir, ignored);
        delete s_dir;
        s_previous = nullptr;
        s_bus = nullptr;
        s_dir = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(s_bus->address().empty()) << "dbus-daemon did not start";
        GError* error = nullptr;
        // A separate client connection to the private bus plays the other program calling the
        // window: it authenticates as a client and registers as a bus connection.
        m_client = g_dbus_connection_new_for_address_sync(
            s_bus->address().c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_TRUE(m_client) << (error ? error->message : "no connection");
        open_window();
    }
    void TearDown() override {
        m_window.reset();
        if (m_client) g_object_unref(m_client);
    }

    void open_window() {
        // emplace builds the ActionBus in place, so the same helper reopens the window after a
        // reset. The callback only counts how often the window is asked to wake.
        m_window.emplace(m_names, m_surface, m_state, [this] { ++m_wakes; });
        // The name is ours once the bus says it has an owner.
        ASSERT_TRUE(wait_until([&] { return name_has_owner(); })) << "the window never took its bus name";
    }

    // Asks the bus daemon whether the window's well-known name has an owner; a failed call counts
    // as not owned, so wait_until keeps polling.
    bool name_has_owner() {
        GVariant* answer = g_dbus_connection_call_sync(
            m_client, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", m_names.bus_name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (!answer) return false;
        gboolean owned = FALSE;
        g_variant_get(answer, "(b)", &owned);
        g_variant_unref(answer);
        return owned;
    }

    // Runs the window's main loop until `done` holds, for a generous while.
    template <class Done>
    static bool wait_until(Done done) {
        // After thirty seconds it gives up and returns false, and the caller's assertion fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // One non-blocking iteration of the default main context dispatches pending bus work;
            // the short sleep keeps the loop from spinning.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return true;
    }

    // A call in flight: its answer lands in `reply` (or `error`).
    struct Call {
        std::optional<std::string> reply;
        std::optional<std::string> error;
        bool answered() const { return reply || error; }
    };

    void start_invoke(Call& call, std::string_view action, const std::string& arguments) {
        // Asynchronous, so a test can start calls that stay unanswered for a while. The call
        // timeout is 60 seconds, longer than wait_until's 30. The reply callback writes into
        // `call`, which must outlive the answer.
        g_dbus_connection_call(
            m_client, m_names.bus_name.c_str(), m_names.object_path.c_str(), m_names.interface_name.c_str(),
            "Invoke", g_variant_new("(sss)", std::string(kAddress).c_str(), std::string(action).c_str(), arguments.c_str()),
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 60'000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                // The Call comes back through the user-data pointer; the callback runs only during
                // a main-loop iteration, that is, while some wait_until spins.
                auto& call = *static_cast<Call*>(data);
                GError* error = nullptr;
                GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (!answer) {
                    // A D-Bus error becomes the error text, and the GError is freed here.
                    call.error = error ? error->message : "no answer";
                    g_clear_error(&error);
                    return;
                }
                const char* text = nullptr;
                // "&s" borrows the string inside the variant, so the text is copied into reply
                // before the variant is released.
                g_variant_get(answer, "(&s)", &text);
                call.reply = text;
                g_variant_unref(answer);
            },
            &call);
    }

    // Invokes and waits for the answer, parsed.
    Json invoke(std::string_view action, const std::string& arguments) {
        // On the stack, and the reply callback holds its address, so invoke waits for an answer
        // before it returns.
        Call call;
        start_invoke(call, action, arguments);
        EXPECT_TRUE(wait_until([&] { return call.answered(); })) << "no answer to " << action;
        EXPECT_FALSE(call.error) << call.error.value_or("");
        // Parses without throwing, so a malformed reply becomes a discarded value and fails the
        // field checks instead of aborting the test.
        return call.reply ? Json::parse(*call.reply, nullptr, false) : Json();
    }

    static inline fs::path* s_dir = nullptr;
    static inline testing::PrivateBus* s_bus = nullptr;
    static inline std::string* s_previous = nullptr;

    // The bus name, object path and interface that the window publishes under and the client
    // calls.
    kesa_actions::ActionBusNames m_names = kesa_actions::action_bus_names("org.kesatest.Bus", getpid());
    TestSurface m_surface;
    State m_state;
    int m_wakes = 0;
    // Optional, so the window can be closed mid-test with reset and opened again with open_window.
    std::optional<ActionBus> m_window;
    GDBusConnection* m_client = nullptr;
};

// depth opening brackets, then as many closing ones; depth 3 gives [[[]]].
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// {"a": {"a": ... {}}}: `depth` objects in all.
std::string nested_objects(std::size_t depth) {
    std::string text;
    // For depth 3 there are two {"a": prefixes, then {}, then two closing braces: {"a":{"a":{}}}.
    for (std::size_t i = 1; i < depth; ++i) text += "{\"a\":";
    text += "{}";
    text += std::string(depth - 1, '}');
    return text;
}

TEST_F(ActionBusCalls, ArgumentsThatAreNotAnObjectAreRefusedAndRunNothing) {
    struct Case {
        std::string name;
        std::string arguments;
        std::string error;
    };
    const std::string not_object = "the arguments must be a JSON object";
    const std::string too_deep = "the arguments nest deeper than 128 levels";
    // Malformed input, trailing data and any value that is not an object share one message. The
    // 100,000-deep inputs still get the depth message and an answer. An object holding 128 nested
    // arrays is 129 levels, one past the limit. confirm must be a real boolean.
    const std::vector<Case> cases{
        {"array", "[1, 2]", not_object},
        {"string", "\"path\"", not_object},
        {"number", "42", not_object},
        {"null", "null", not_object},
        {"broken", "{\"value\": ", not_object},
        {"two values", "{} {}", not_object},
        {"arrays 100,000 deep", nested_arrays(100'000), too_deep},
        {"objects 100,000 deep", nested_objects(100'000), too_deep},
        {"one level past the limit", "{\"value\": " + nested_arrays(128) + "}", too_deep},
        {"confirm as text", R"({"confirm": "yes"})", "\"confirm\" must be true or false"},
        {"confirm as a number", R"({"confirm": 1})", "\"confirm\" must be true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json answer = invoke("note", c.arguments);
        // The defaults differ from the expected values, so a missing key fails the check.
        EXPECT_EQ(answer.value("ok", true), false) << answer.dump();
        EXPECT_EQ(answer.value("outcome", ""), "refused");
        EXPECT_EQ(answer.value("code", ""), "invalid_arguments");
        EXPECT_EQ(answer.value("error", ""), c.error);
    }
    // No refused call reached the surface.
    EXPECT_TRUE(m_surface.performed.empty());

    // The window still answers, and arguments at the limit pass whole.
    const std::string deepest = "{\"value\": " + nested_arrays(127) + "}";
    // An object holding 127 nested arrays is 128 levels, exactly at the limit.
    const Json answer = invoke("note", deepest);
    EXPECT_EQ(answer.value("outcome", ""), "completed") << answer.dump();
    ASSERT_EQ(m_surface.performed.size(), 1u);
    // The payload equals the parsed arguments dumped again, so nothing was trimmed.
    EXPECT_EQ(m_surface.performed[0].payload.get<std::string>(), Json::parse(deepest).dump());
}

TEST_F(ActionBusCalls, DestructiveActionsRunOnlyWhenConfirmedAndConfirmIsNotAnArgument) {
    // An empty argument string counts as no arguments rather than malformed input; only the
    // confirmation is missing.
    Json answer = invoke("erase", "");
    EXPECT_EQ(answer.value("code", ""), "confirmation_required") << answer.dump();
    answer = invoke("erase", R"({"confirm": false})");
    EXPECT_EQ(answer.value("code", ""), "confirmation_required") << answer.dump();
    EXPECT_TRUE(m_surface.performed.empty());

    answer = invoke("erase", R"({"confirm": true})");
    EXPECT_EQ(answer.value("outcome", ""), "completed") << answer.dump();
    // confirm is accepted on an action that is not destructive and is stripped before encoding, as
    // the payload check below shows.
    answer = invoke("note", R"({"confirm": true, "value": "kept"})");
    EXPECT_EQ(answer.value("outcome", ""), "completed") << answer.dump();
    ASSERT_EQ(m_surface.performed.size(), 2u);
    EXPECT_EQ(m_surface.performed[1].payload.get<std::string>(), R"({"value":"kept"})");
    EXPECT_GE(m_wakes, 2) << "each call that ran something wakes the window";
}

TEST_F(ActionBusCalls, APendingInvocationIsAnsweredWhenItFinishes) {
    Call call;
    start_invoke(call, "export", "{}");
    // Waits until the surface has parked the export, so the call is known to be in flight.
    ASSERT_TRUE(wait_until([&] { return !m_surface.pending.empty(); }));
    // Other calls are served while it waits.
    EXPECT_EQ(invoke("note", "{}").value("outcome", ""), "completed");
    // The parked call stays unanswered even after the bus has served another call.
    EXPECT_FALSE(call.answered()) << "answered before the operation finished";

    // From now on poll reports Completed, and the bus answers the waiting call on a later loop
    // iteration.
    m_surface.export_finished = true;
    ASSERT_TRUE(wait_until([&] { return call.answered(); }));
    ASSERT_TRUE(call.reply) << call.error.value_or("");
    EXPECT_EQ(Json::parse(*call.reply), Json::parse(R"({"ok": true, "outcome": "completed"})"));
    // Finishing normally cancels nothing.
    EXPECT_TRUE(m_surface.cancelled.empty());
}

TEST_F(ActionBusCalls, ClosingTheWindowAnswersTheCallsStillWaiting) {
    Call first, second;
    start_invoke(first, "export", "{}");
    start_invoke(second, "export", "{}");
    // Both exports must be parked before the window closes; otherwise nothing would be waiting to
    // cancel.
    ASSERT_TRUE(wait_until([&] { return m_surface.pending.size() == 2; }));
    // Closing the window is expected to poll each parked id with cancel set and to answer each
    // waiting caller with a window_closed failure.
    m_window.reset();
    ASSERT_TRUE(wait_until([&] { return first.answered() && second.answered(); }));
    for (const Call* call : {&first, &second}) {
        ASSERT_TRUE(call->reply) << call->error.value_or("");
        const Json answer = Json::parse(*call->reply);
        EXPECT_EQ(answer.value("outcome", ""), "failed");
        EXPECT_EQ(answer.value("code", ""), "window_closed");
    }
    // Same ids, in the order they were parked.
    EXPECT_EQ(m_surface.cancelled, m_surface.pending) << "each waiting operation is cancelled";

    // A new window takes the name again and answers.
    open_window();
    // The name released by the closed window can be taken again.
    EXPECT_EQ(invoke("note", "{}").value("outcome", ""), "completed");
}

}  // namespace
}  // namespace kesa_ui
