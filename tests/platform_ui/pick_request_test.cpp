// File pickers: the thread each waits on, the answers it hands over once,
// cancelling by dropping the handle, the error of a headless run, and the
// desktop portal's protocol against a stand-in portal on a private bus (no
// desktop portal runs on a test machine).

#include <unistd.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/ui/pick_request.h"
#include "platform/ui/pick_service.h"
#include "platform/ui/portal_picker.h"
#include "tests/platform_ui/private_bus.h"

namespace kesa_ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Polls `handle` until it answers, for at most five seconds.
std::optional<PickOutcome> wait_for(PickHandle& handle) {
    // 500 polls 10 ms apart make up the limit; nullopt tells the caller that no answer came in
    // time.
    for (int i = 0; i < 500; ++i) {
        if (auto answer = handle.poll()) return answer;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Answers with `answer`, or, with `hold`, waits until the picker is cancelled.
class ScriptedService final : public PickService {
public:
    // Runs on the picker's thread: records that thread's name and the request under the lock, then
    // either returns the scripted answer at once or blocks until the cancel hook fires and reports
    // PickCancelled.
    PickOutcome pick(const PickRequest& request, PickCancel& cancel) override {
        // Sixteen bytes hold the longest Linux thread name, 15 characters plus the terminating
        // NUL; zero-filled so a failed call leaves an empty name.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            std::lock_guard lock(mutex);
            thread_name = name;
            requests.push_back(request);
            if (!hold) return answer;
        }
        // The hook runs at once when the picker is already cancelled, so it
        // is set without holding the lock it takes.
        cancel.on_cancel([this] {
            std::lock_guard inner(mutex);
            saw_cancel = true;
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        // The predicate re-checks saw_cancel, so a hook that already ran before this wait, or a
        // spurious wakeup, still ends the wait the right way.
        changed.wait(lock, [&] { return saw_cancel; });
        lock.unlock();
        // Clears the hook once the cancel has been seen, before the picker gets its outcome.
        cancel.on_cancel({});
        return PickCancelled{};
    }
    // Counts calls; the tests expect one after an answer is handed over and none after a cancel.
    void answered() override { ++answers; }

    // Returns false if no cancel arrived within five seconds.
    bool wait_for_cancel() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return saw_cancel; });
    }

    // Returned unchanged when hold is false.
    PickOutcome answer = PickChosen{"/tmp/chosen.pdf"};
    bool hold = false;
    // Guards thread_name, requests and saw_cancel, which the picker thread writes and the test
    // thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    bool saw_cancel = false;
    std::string thread_name;
    std::vector<PickRequest> requests;
    // Atomic, so the test thread reads the count without taking mutex.
    std::atomic<int> answers{0};
};

TEST(PickRequest, WithoutAServiceEveryPickerAnswersWithAnError) {
    // No ScopedPickService is installed here, yet send still returns a handle, and that handle
    // answers with PickFailed carrying kNoPickService.
    auto handle = PickRequest::open("Open a PDF", "Open").send();
    ASSERT_TRUE(handle);
    auto answer = wait_for(*handle);
    ASSERT_TRUE(answer && std::holds_alternative<PickFailed>(*answer));
    EXPECT_EQ(std::get<PickFailed>(*answer).message, kNoPickService);
}

TEST(PickRequest, AnswersOnceFromItsOwnNamedThread) {
    auto service = std::make_shared<ScriptedService>();
    // Installs the service only for this test's scope.
    ScopedPickService installed(service);
    auto request = PickRequest::save("Save annotated PDF", "Save", "report-annotated.pdf");
    // The name has 17 characters; the check below expects the first 15.
    request.thread_name("pdf-portal-import").filter({"PDF documents", {"application/pdf"}});
    auto handle = request.send();
    ASSERT_TRUE(handle);
    auto answer = wait_for(*handle);
    ASSERT_TRUE(answer && std::holds_alternative<PickChosen>(*answer));
    EXPECT_EQ(std::get<PickChosen>(*answer).path, "/tmp/chosen.pdf");
    EXPECT_FALSE(handle->poll()) << "an answer is handed over once";
    // One hand-over means answered ran exactly once.
    EXPECT_EQ(service->answers, 1);
    // Linux keeps 15 bytes of a thread's name.
    EXPECT_EQ(service->thread_name, "pdf-portal-impo");
    ASSERT_EQ(service->requests.size(), 1u);
    // requests holds a copy of what pick received, so every setting made before send can be
    // checked here.
    const PickRequest& seen = service->requests.front();
    EXPECT_EQ(seen.mode(), PickMode::Save);
    EXPECT_EQ(seen.title(), "Save annotated PDF");
    EXPECT_EQ(seen.accept_label(), "Save");
    EXPECT_EQ(seen.proposed_name(), "report-annotated.pdf");
    EXPECT_EQ(seen.filters(), (std::vector<FileFilter>{{"PDF documents", {"application/pdf"}}}));
    // all_files() was never called on this request.
    EXPECT_FALSE(seen.offers_all_files());
}

TEST(PickRequest, DroppingTheHandleCancelsThePickerAndForgetsItsAnswer) {
    auto service = std::make_shared<ScriptedService>();
    // The service now blocks in pick, so no answer can arrive before the handle is dropped.
    service->hold = true;
    ScopedPickService installed(service);
    {
        auto handle = PickRequest::open("Open a PDF", "Open").send();
        ASSERT_TRUE(handle);
        // Gives the picker thread time to enter pick; poll must still be empty because the service
        // is holding.
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(handle->poll());
    }
    // Destroying the handle at the end of the block above must reach the service's cancel hook.
    EXPECT_TRUE(service->wait_for_cancel());
    // Leaves time for a late answered call to show up in the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(service->answers, 0) << "a cancelled picker wakes nobody";
}

// A stand-in for the desktop's portal on a private session bus: it answers
// FileChooser calls with a file, or keeps the dialog up until it is closed.
class PortalStandIn {
public:
    PortalStandIn() {
        // Each process gets its own directory, named by pid, for the bus socket, config and log;
        // an empty address afterwards means the daemon could not start.
        m_dir = fs::temp_directory_path() / ("pv_portal_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        m_private_bus.emplace(m_dir);
        m_address = m_private_bus->address();
    }
    ~PortalStandIn() {
        // Order matters: the serving thread closes its connection before the daemon stops, and the
        // directory holding the socket is removed last.
        stop_serving();
        m_private_bus.reset();
        fs::remove_all(m_dir);
    }

    // False when dbus-daemon could not be started; the fixture skips then.
    bool started() const { return !m_address.empty(); }
    const std::string& address() const { return m_address; }

    // Owns the portal's name and serves it on a thread of its own.
    void serve(bool answer) {
        m_answer = answer;
        // Context and loop are made here, on the calling thread, so stop_serving can quit them
        // from the test thread.
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        std::promise<void> ready;
        // ready lives on this stack frame; capturing it by reference holds because this function
        // waits on its future before returning.
        m_thread = std::thread([this, &ready] {
            // As thread default, this context receives the connection's dispatch, so method calls
            // are handled inside m_loop on this thread.
            g_main_context_push_thread_default(m_context);
            // MESSAGE_BUS_CONNECTION makes the connection register with the bus and get a unique
            // name, which RequestName needs.
            m_bus = g_dbus_connection_new_for_address_sync(
                m_address.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            // Object and name are in place before the test thread is released, so a call made
            // right after serve returns finds them.
            register_objects();
            ready.set_value();
            // Blocks until stop_serving quits the loop; the connection is then closed and released
            // on the thread that used it.
            g_main_loop_run(m_loop);
            g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
            g_object_unref(m_bus);
            g_main_context_pop_thread_default(m_context);
        });
        ready.get_future().wait();
    }

    struct Call {
        std::string method, parent, title, current_name, accept_label, first_filter;
        bool all_files = false;
    };
    std::vector<Call> calls() {
        // Returns a copy taken under the lock, since the serving thread appends while tests read.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool wait_for_close() {
        // True once Close reached a request object, false after five seconds without it.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_closed; });
    }

private:
    // Two interfaces: FileChooser with OpenFile and SaveFile (parent, title and options in,
    // request path out) plus a version property, and Request with Close; interfaces[0] and
    // interfaces[1] below rely on this order.
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.portal.FileChooser'>"
        "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
        "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
        "<property name='version' type='u' access='read'/></interface>"
        "<interface name='org.freedesktop.portal.Request'><method name='Close'/></interface></node>";

    void register_objects() {
        m_info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        // Static so the vtable's address stays valid while the object is registered; this instance
        // is passed as user data.
        static const GDBusInterfaceVTable chooser{on_chooser_call, on_get_property, nullptr, {}};
        g_dbus_connection_register_object(m_bus, "/org/freedesktop/portal/desktop", m_info->interfaces[0],
                                          &chooser, this, nullptr, nullptr);
        // The name is requested only after the object is registered, so no call can reach the name
        // before its methods exist.
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }

    static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
                                     gpointer) {
        // Reports 3 for any property read, which covers version, the only property declared.
        return g_variant_new_uint32(3);
    }

    // Handles OpenFile and SaveFile alike: records the call, registers a Request object at a path
    // built from the caller's name and token, returns that path, and, when answering, emits
    // Response with one URI.
    static void on_chooser_call(GDBusConnection* bus, const char* sender, const char*, const char*,
                                const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                gpointer data) {
        auto& self = *static_cast<PortalStandIn*>(data);
        const char *parent = nullptr, *title = nullptr;
        GVariant* options = nullptr;
        // &s borrows strings from parameters, while @a{sv} takes a new reference to the options
        // dictionary, released further down.
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
        Call call{method, parent, title, {}, {}, {}, false};
        const char* text = nullptr;
        if (g_variant_lookup(options, "current_name", "&s", &text)) call.current_name = text;
        if (g_variant_lookup(options, "accept_label", "&s", &text)) call.accept_label = text;
        // Without handle_token in the options, the request path ends in /t.
        const char* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        // Only the first filter's label and whether the last one is labelled All files are kept
        // for the test to check.
        if (GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"))) {
            const char* label = nullptr;
            g_variant_get_child(filters, 0, "(&s@a(us))", &label, nullptr);
            call.first_filter = label;
            const std::size_t n = g_variant_n_children(filters);
            g_variant_get_child(filters, n - 1, "(&s@a(us))", &label, nullptr);
            call.all_files = std::string(label) == "All files";
            g_variant_unref(filters);
        }
        g_variant_unref(options);
        // Drops the unique name's leading colon and turns dots into underscores: :1.42 becomes
        // 1_42, giving .../request/1_42/<token>.
        std::string unique = sender + 1;
        for (char& c : unique)
            if (c == '.') c = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + unique + "/" + token;
        {
            std::lock_guard lock(self.m_mutex);
            self.m_calls.push_back(call);
        }
        static const GDBusInterfaceVTable request{on_request_call, nullptr, nullptr, {}};
        // Registered before the reply goes out, so a Close sent as soon as the caller has the path
        // finds the object.
        g_dbus_connection_register_object(bus, path.c_str(), self.m_info->interfaces[1], &request, &self, nullptr,
                                          nullptr);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        // With serve(false) no Response is sent, so the dialog stays open until Close.
        if (!self.m_answer) return;
        // The space is percent-encoded here; the picker must hand back /tmp/portal chosen.pdf.
        const char* uris[] = {"file:///tmp/portal%20chosen.pdf", nullptr};
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
        // Sent only to the caller, with response code 0 and the chosen URIs as results.
        g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", 0u, &results), nullptr);
    }

    static void on_request_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                                GDBusMethodInvocation* invocation, gpointer data) {
        // Close on any request object marks the dialog closed and wakes wait_for_close.
        auto& self = *static_cast<PortalStandIn*>(data);
        {
            std::lock_guard lock(self.m_mutex);
            self.m_closed = true;
        }
        self.m_changed.notify_all();
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void stop_serving() {
        // Nothing to stop when serve never ran, as in the test without a portal.
        if (!m_loop) return;
        g_main_loop_quit(m_loop);
        // Wakes the context so a loop blocked waiting for events sees the quit.
        g_main_context_wakeup(m_context);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
        // Released only after the join, because handlers on the serving thread read m_info.
        g_dbus_node_info_unref(m_info);
        m_loop = nullptr;
    }

    fs::path m_dir;
    std::optional<testing::PrivateBus> m_private_bus;
    std::string m_address;
    // Whether on_chooser_call emits Response; set by serve.
    bool m_answer = true;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    // Created, used and released only on the serving thread.
    GDBusConnection* m_bus = nullptr;
    GDBusNodeInfo* m_info = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
    // Set by on_request_call under m_mutex.
    bool m_closed = false;
};

class Portal : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips without a bus; otherwise points DBUS_SESSION_BUS_ADDRESS at the private bus,
        // keeping the old value for TearDown to restore or unset.
        if (!m_portal.started()) GTEST_SKIP() << "dbus-daemon is not installed";
        const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (previous) m_previous = previous;
        setenv("DBUS_SESSION_BUS_ADDRESS", m_portal.address().c_str(), 1);
    }
    void TearDown() override {
        if (m_previous)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_previous->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // Built before SetUp, so each test starts its own daemon; whether anything serves the portal
    // is left to each test.
    PortalStandIn m_portal;
    std::optional<std::string> m_previous;
};

TEST_F(Portal, ABusWithoutAPortalLeavesThePickerToTheWindowsDialog) {
    PickCancel cancel;
    // Nobody owns the portal name on this bus, so pick_with_portal returns no outcome at all
    // rather than an answer.
    EXPECT_FALSE(pick_with_portal(PickRequest::open("Open a PDF", "Open"), cancel, ""));
}

TEST_F(Portal, ThePortalsChoiceIsThePickersAnswer) {
    m_portal.serve(true);
    PickCancel cancel;
    auto open = PickRequest::open("Open a PDF", "Open");
    // The filter labels checked on calls[0] below come from this line.
    open.filter({"PDF documents", {"application/pdf"}}).all_files();
    // The parent string is passed through unchanged as the call's first argument.
    auto chosen = pick_with_portal(open, cancel, "x11:1e00003");
    ASSERT_TRUE(chosen && std::holds_alternative<PickChosen>(*chosen));
    EXPECT_EQ(std::get<PickChosen>(*chosen).path, "/tmp/portal chosen.pdf");

    // The same cancel object is reused, and this call must go to SaveFile.
    auto saved = pick_with_portal(PickRequest::save("Save annotated PDF", "Save", "report-annotated.pdf"), cancel, "");
    ASSERT_TRUE(saved && std::holds_alternative<PickChosen>(*saved));

    const auto calls = m_portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].parent, "x11:1e00003");
    EXPECT_EQ(calls[0].title, "Open a PDF");
    EXPECT_EQ(calls[0].accept_label, "Open");
    EXPECT_EQ(calls[0].first_filter, "PDF documents");
    EXPECT_TRUE(calls[0].all_files);
    EXPECT_EQ(calls[1].method, "SaveFile");
    EXPECT_EQ(calls[1].current_name, "report-annotated.pdf");
}

TEST_F(Portal, CancellingClosesThePortalsDialog) {
    // The portal keeps the dialog open, so pick_with_portal blocks on its own thread until
    // cancelled.
    m_portal.serve(false);
    PickCancel cancel;
    std::optional<PickOutcome> answer;
    std::thread picker([&] { answer = pick_with_portal(PickRequest::open("Open a PDF", "Open"), cancel, ""); });
    // Waits up to five seconds for the portal to record the call, so the cancel comes while the
    // dialog is open.
    for (int i = 0; i < 500 && m_portal.calls().empty(); ++i) std::this_thread::sleep_for(10ms);
    cancel.cancel();
    picker.join();
    ASSERT_TRUE(answer && std::holds_alternative<PickCancelled>(*answer));
    // The cancel must also have reached the portal as Close on the request object.
    EXPECT_TRUE(m_portal.wait_for_close());
}

}  // namespace
}  // namespace kesa_ui
