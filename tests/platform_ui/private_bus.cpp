#include "tests/platform_ui/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

namespace kesa_ui::testing {

PrivateBus::PrivateBus(const std::filesystem::path& dir) {
    const std::filesystem::path config = dir / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string config_arg = "--config-file=" + config.string();
    std::string address_arg = "--print-address=" + std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>("dbus-daemon"), config_arg.data(), address_arg.data(),
                    const_cast<char*>("--nofork"), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&m_daemon, "dbus-daemon", &quiet, nullptr, argv, environ) != 0) m_daemon = -1;
    posix_spawn_file_actions_destroy(&quiet);
    close(fds[1]);
    char c = 0;
    while (m_daemon > 0 && read(fds[0], &c, 1) == 1 && c != '\n') m_address += c;
    close(fds[0]);
}

PrivateBus::~PrivateBus() {
    if (m_daemon <= 0) return;
    kill(m_daemon, SIGTERM);
    waitpid(m_daemon, nullptr, 0);
}

}  // namespace kesa_ui::testing
