#pragma once
// A session bus of a test's own (dbus-daemon), with no services to start:
// whatever runs on the machine's bus (a portal, say) stays out of the test.
// An empty address means dbus-daemon could not be started: callers skip
// then, and a cause other than an absent dbus-daemon (or an absent one on
// CI) is reported to the running test as a failure, with the daemon's output.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kesa_ui::testing {

class PrivateBus {
public:
    // Listens in `dir`; stopped when destroyed.
    explicit PrivateBus(const std::filesystem::path& dir);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return m_address; }
    // "DBUS_SESSION_BUS_ADDRESS=…", for a program's environment.
    std::string environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }

private:
    pid_t m_daemon = -1;
    std::string m_address;
};

}  // namespace kesa_ui::testing
