/*
 * Starts dbus-daemon in the foreground on a session bus configured inside the given directory,
 * reads the bus address it prints through a pipe, and stops it with SIGTERM when the PrivateBus is
 * destroyed. Every failure leaves the address empty, and whether it also becomes a test failure
 * depends on the spawn's error number and on test_support::on_ci().
 */
#include "tests/platform_ui/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/absent_tool.h"

extern char** environ;

namespace kesa_ui::testing {

PrivateBus::PrivateBus(const std::filesystem::path& dir) {
    const std::filesystem::path config = dir / "bus.conf";
    // Any sender may reach any destination and own any name, so a test's own connection can take a
    // well-known name such as the portal's; the listening socket is created inside dir.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "cannot make a pipe for dbus-daemon: " << std::strerror(errno);
        return;
    }
    const std::filesystem::path log = dir / "bus.log";
    std::string config_arg = "--config-file=" + config.string();
    // The daemon writes its address to the pipe's write end, which the spawned child inherits
    // under that same descriptor number.
    std::string address_arg = "--print-address=" + std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>("dbus-daemon"), config_arg.data(), address_arg.data(),
                    const_cast<char*>("--nofork"), nullptr};
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    // The daemon's stderr goes to bus.log, which is quoted in the failure when no address comes
    // back.
    posix_spawn_file_actions_addopen(&output, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawnp(&m_daemon, "dbus-daemon", &output, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&output);
    // posix_spawnp returns an error number rather than -1; on failure m_daemon is reset so the
    // read loop and the destructor do nothing.
    if (spawned != 0) m_daemon = -1;
    // Closing this process's write end lets read return 0 if the daemon exits without printing an
    // address, instead of blocking forever.
    close(fds[1]);
    char c = 0;
    while (m_daemon > 0 && read(fds[0], &c, 1) == 1 && c != '\n') m_address += c;
    close(fds[0]);
    // Callers skip when the address is empty; only an absent daemon may
    // skip, and on CI not even that.
    if (spawned == ENOENT) {
        if (test_support::on_ci()) ADD_FAILURE() << "dbus-daemon is not installed (on CI, where scripts/setup --tests installs it)";
    } else if (spawned != 0) {
        ADD_FAILURE() << "dbus-daemon could not be started: " << std::strerror(spawned);
    } else if (m_address.empty()) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        ADD_FAILURE() << "dbus-daemon did not start a bus: " << text.str();
    }
}

// Only a spawned daemon is signalled, and waitpid reaps it so no zombie is left behind.
PrivateBus::~PrivateBus() {
    if (m_daemon <= 0) return;
    kill(m_daemon, SIGTERM);
    waitpid(m_daemon, nullptr, 0);
}

}  // namespace kesa_ui::testing
