#pragma once
// A private PostgreSQL server for the team room tests: a fresh cluster in a
// temporary folder, listening on a free loopback port, started and stopped
// by the test. Run as root (as in CI), the cluster belongs to the
// unprivileged user "nobody", since PostgreSQL refuses to run as root; its
// folder is then made where nobody can reach it (not in a private TMPDIR).

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "tests/absent_tool.h"

namespace store_test {

class PgServer {
public:
    // Fails with NotFound when the PostgreSQL server programs are not
    // installed (tests then skip), or with the server's log when it would
    // not start.
    static base::Result<std::unique_ptr<PgServer>> start();
    ~PgServer();

    // postgresql://ROLE@127.0.0.1:PORT/rooms
    std::string url(std::string_view role, std::string_view database = "rooms") const;
    int port() const { return m_port; }

    // Runs SQL as the superuser.
    base::Status sql(const std::string& script) const;
    // Stops the server at once, as a crash would (no shutdown checkpoint).
    void kill();
    // Starts it again on the same port and data.
    base::Status restart();
    // Stops every process of the server (SIGSTOP), as a hung machine would:
    // connections stay open and nothing answers. resume() lets it go on.
    void pause();
    void resume();

private:
    PgServer() = default;
    base::Status launch();

    std::filesystem::path m_bin;
    std::filesystem::path m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A TCP relay on a loopback port to the server: a client that goes through
// it loses the server whenever the relay is taken down.
class TcpRelay {
public:
    explicit TcpRelay(int target_port);
    ~TcpRelay();
    int port() const { return m_port; }
    void up();
    void down();  // refuses new connections and cuts the open ones

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_port = 0;
};

// Starts a server for the current test: skips it when the server programs
// are not installed (fails it on CI), fails it with the server's log when
// the server would not start.
#define PV_REQUIRE_PG(server)                                                      \
    auto server##_started = store_test::PgServer::start();                         \
    if (!server##_started) {                                                       \
        if (server##_started.error().kind == base::ErrorKind::NotFound)            \
            PV_SKIP_ABSENT(server##_started.error().message);                      \
        GTEST_FAIL() << server##_started.error().message;                          \
    }                                                                              \
    auto& server = *server##_started
}  // namespace store_test
