/*
 * Runs a throwaway PostgreSQL cluster, plus a TCP relay that can cut connections, for the store
 * tests. PgServer::start finds the server programs, makes a temporary folder the cluster's owner
 * can reach, and runs initdb. It then calls launch(), which starts postgres on a probed free port
 * and polls until a connection succeeds, and finally creates the rooms database. When the process
 * is root, every server program runs as "nobody" through spawn_as_owner. kill, pause, resume and
 * restart act on the postmaster pid kept in m_pid; TcpRelay shares one State with its acceptor and
 * pump threads.
 */
#include "tests/store/pg_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/store/pg_connection.h"

namespace store_test {

namespace {

namespace fs = std::filesystem;

// Scans each entry under /usr/lib/postgresql for a bin folder that holds both initdb and postgres,
// and keeps the one whose path compares greatest. An empty result means none was found; a missing
// parent folder just ends the loop through the ignored error code.
fs::path find_server_programs() {
    fs::path best;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ignored)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "postgres") && bin > best) best = bin;
    }
    return best;
}

int free_port() {
    // Binding port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // The socket is closed at once, so the port is only likely to stay free, not certain to.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs a program as the cluster's owner, with stdout and stderr to `log`.
pid_t spawn_as_owner(const std::vector<std::string>& args, const fs::path& log) {
    // Looked up before fork. It is null when not running as root, and the child then keeps the
    // caller's identity.
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The group is dropped before the user, since setgid fails once the uid is unprivileged. Exit
    // codes 126 and 127 tell a failed drop apart from a failed exec.
    if (nobody && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) ::_exit(126);
    // The log is opened in the child after the drop, in append mode, so each run adds to it.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> argv;
    // execv needs a null-terminated array of mutable char pointers. The strings stay valid because
    // exec either replaces the process or is followed by _exit.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Whether a user other than the owner may pass through every folder from
// the root down to `dir`.
bool others_can_reach(const fs::path& dir) {
    // Climbs from the absolute path up to the root, and answers false at any step that is not a
    // folder or lacks the others-execute bit. Example: for /tmp/run/u, where u is 0700, the walk
    // fails at u before it reaches /tmp.
    for (fs::path folder = fs::absolute(dir);; folder = folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !(info.st_mode & S_IXOTH)) return false;
        if (folder == folder.root_path()) return true;
    }
}

// Where the cluster's folder goes: the temporary folder, unless the
// cluster's owner ("nobody", when running as root) cannot reach it (a
// private TMPDIR); then the first shared temporary folder that it can.
base::Result<fs::path> cluster_parent(bool owner_is_other) {
    std::error_code ignored;
    // temp_directory_path may fail and yield an empty path, which the check below skips.
    std::vector<fs::path> candidates{fs::temp_directory_path(ignored), "/tmp", "/var/tmp", "/dev/shm"};
    for (const auto& candidate : candidates) {
        if (candidate.empty() || !fs::is_directory(candidate, ignored)) continue;
        // When the owner is the caller itself, the first existing folder is enough.
        if (!owner_is_other || others_can_reach(candidate)) return candidate;
    }
    return base::fail(base::ErrorKind::Failed,
                      "no temporary folder that the test server's user can reach (tried the temporary folder, "
                      "/tmp, /var/tmp and /dev/shm)");
}

std::string read_text(const fs::path& path) {
    // Returns the whole file, or an empty string if it cannot be opened.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

base::Result<std::unique_ptr<PgServer>> PgServer::start() {
    std::unique_ptr<PgServer> server(new PgServer());
    server->m_bin = find_server_programs();
    if (server->m_bin.empty())
        return base::fail(base::ErrorKind::NotFound,
                          "the PostgreSQL server programs are not installed (Debian package postgresql)");
    // Root cannot run the server, so the cluster goes to nobody. This lookup also decides whether
    // the parent folder must be reachable by others.
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is held in a mutable
    // string.
    std::string pattern = (TRY(cluster_parent(nobody != nullptr)) / "pv-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return base::fail(base::ErrorKind::Io, "cannot make a temporary folder {}: {}", pattern, std::strerror(errno));
    server->m_dir = pattern;
    // The folder must belong to the owner before initdb runs, because initdb runs as that user and
    // creates data inside it.
    if (nobody && ::chown(server->m_dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
        return base::fail(base::ErrorKind::Io, "cannot give {} to nobody: {}", pattern, std::strerror(errno));
    const fs::path log = server->m_dir / "initdb.log";
    // Creates superuser postgres with trust authentication, so connections need no password;
    // --no-sync skips flushing to disk.
    const pid_t initdb = spawn_as_owner({(server->m_bin / "initdb").string(), "-D", (server->m_dir / "data").string(),
                                         "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-sync"},
                                        log);
    int status = 0;
    ::waitpid(initdb, &status, 0);
    // A death by signal or a nonzero exit fails the start, with initdb's log attached.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return base::fail(base::ErrorKind::Failed, "initdb failed: {}", read_text(log));
    // Another program may take the free port before the server binds it.
    base::Status launched;
    for (int attempt = 0; attempt < 3; ++attempt) {
        server->m_port = free_port();
        launched = server->launch();
        // Stops on success, or on any error other than the port being taken, so at most three
        // ports are tried.
        if (launched || launched.error().message.find("already in use") == std::string::npos) break;
    }
    TRY_STATUS(launched);
    // sql() sends CREATE DATABASE through the postgres database, since rooms does not exist yet.
    TRY_STATUS(server->sql("CREATE DATABASE rooms"));
    return server;
}

base::Status PgServer::launch() {
    const fs::path log = m_dir / "server.log";
    m_pid = spawn_as_owner({(m_bin / "postgres").string(), "-D", (m_dir / "data").string(), "-p", std::to_string(m_port),
                            "-k", m_dir.string(), "-h", "127.0.0.1", "-c", "fsync=off", "-c", "max_connections=60"},
                           log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // A successful connection as postgres is the readiness signal; that connection is dropped
        // at once.
        if (persist::PgConnection::open(url("postgres", "postgres"))) return {};
        // WNOHANG returns the pid only if the server has already exited, and reaps it then. m_pid
        // is cleared, so kill and the destructor leave it alone.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return base::fail(base::ErrorKind::Failed, "the test server stopped at once: {}", read_text(log));
        }
        // Polls every 50 ms for up to 20 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return base::fail(base::ErrorKind::Failed, "the test server did not start: {}", read_text(log));
}

PgServer::~PgServer() {
    if (m_pid > 0) {
        // A stopped server would keep SIGINT pending and waitpid would block forever, so paused
        // processes are continued first.
        resume();
        ::kill(m_pid, SIGINT);  // fast shutdown
        ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    // Removes the data, the logs and the socket; errors are ignored because this is a destructor.
    fs::remove_all(m_dir, ignored);
}

std::string PgServer::url(std::string_view role, std::string_view database) const {
    return fmt::format("postgresql://{}@127.0.0.1:{}/{}", role, m_port, database);
}

base::Status PgServer::sql(const std::string& script) const {
    // CREATE DATABASE goes through postgres, since the target may not exist yet; every other
    // script runs in rooms.
    auto db = TRY(persist::PgConnection::open(url("postgres", script.starts_with("CREATE DATABASE") ? "postgres" : "rooms")));
    return db.exec_script(script.c_str());
}

void PgServer::kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGQUIT);  // immediate shutdown: the server stops as if it crashed
    ::waitpid(m_pid, nullptr, 0);
    // Cleared so that a second kill, or the destructor, does not signal a pid that has already
    // been reaped.
    m_pid = -1;
}

// Reuses m_port and the data folder, so clients reconnect through the same URL.
base::Status PgServer::restart() { return launch(); }

// The server's processes: the postmaster and the children it started (each
// of which leads a session of its own, so they share no process group).
std::vector<pid_t> server_processes(pid_t postmaster) {
    // The postmaster comes first, which pause relies on.
    std::vector<pid_t> pids{postmaster};
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        // Only numeric /proc entries are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid …; comm may hold spaces, so read after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        // After the ')' the fields are state, then parent pid. An unreadable line has no ')' and
        // is skipped; a parse failure leaves parent at 0.
        rest >> state >> parent;
        // Only direct children of the postmaster are collected.
        if (parent == postmaster) pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

// SIGSTOP cannot be caught or ignored, so every listed process halts while its sockets stay open,
// which clients see as a hang rather than a drop.
void PgServer::pause() {
    // The postmaster first, so it starts no new child meanwhile.
    if (m_pid > 0)
        for (pid_t pid : server_processes(m_pid)) ::kill(pid, SIGSTOP);
}

// Lists the processes again and sends SIGCONT to each.
void PgServer::resume() {
    if (m_pid > 0)
        for (pid_t pid : server_processes(m_pid)) ::kill(pid, SIGCONT);
}

struct TcpRelay::State {
    // Port of the server that each accepted client is relayed to.
    int target = 0;
    int listener = -1;
    // Read by the acceptor for each new client, and false turns new connections away. It starts
    // false, so a new relay passes nothing until up().
    std::atomic<bool> open{false};
    // Set only by the destructor; both loops notice it within their 100 ms poll timeout.
    std::atomic<bool> quitting{false};
    // Guards sockets and pumps: the acceptor adds to them while down() walks sockets.
    std::mutex mutex;
    std::vector<int> sockets;  // open client and server sockets
    std::thread acceptor;
    std::vector<std::thread> pumps;

    // Copies bytes both ways until either side ends. A read of 0 or less, or a send that moves
    // fewer bytes than were read, finishes the pair. MSG_NOSIGNAL keeps a closed peer from raising
    // SIGPIPE.
    void pump(int client, int server) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        while (!quitting) {
            if (::poll(fds, 2, 100) < 0) break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0 || ::send(fds[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) done = true;
            }
            if (done) break;
        }
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }

    void accept_loop() {
        while (!quitting) {
            pollfd fd{listener, POLLIN, 0};
            // The timeout lets the loop notice quitting even when no client arrives.
            if (::poll(&fd, 1, 100) <= 0) continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) continue;
            // While down, a client is accepted and closed at once, so it sees the connection end
            // instead of waiting.
            if (!open) {
                ::close(client);
                continue;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(target));
            // Each client gets a fresh server connection; if the server is unreachable, the client
            // is dropped.
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            // The descriptors are kept so that down() can cut them and the destructor can close
            // them; the pump threads only shut them down.
            std::lock_guard lock(mutex);
            sockets.push_back(client);
            sockets.push_back(server);
            pumps.emplace_back([this, client, server] { pump(client, server); });
        }
    }
};

TcpRelay::TcpRelay(int target_port) : m_state(std::make_unique<State>()) {
    m_state->target = target_port;
    m_state->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_REUSEADDR is set before bind. Binding port 0 lets the kernel pick a port, which m_port
    // reports.
    const int yes = 1;
    ::setsockopt(m_state->listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_state->listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(m_state->listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(m_state->listener, 64);
    m_port = ntohs(address.sin_port);
    // The thread holds a raw State pointer; the destructor joins it before m_state is freed.
    m_state->acceptor = std::thread([state = m_state.get()] { state->accept_loop(); });
}

TcpRelay::~TcpRelay() {
    down();
    // Set after down(), so both loops exit. The acceptor is joined first, so pumps no longer grows
    // while it is walked.
    m_state->quitting = true;
    m_state->acceptor.join();
    for (auto& pump : m_state->pumps) pump.join();
    // Descriptors are closed only after every pump has returned, so no thread uses a descriptor
    // that has been reused.
    for (int fd : m_state->sockets) ::close(fd);
    ::close(m_state->listener);
}

void TcpRelay::up() { m_state->open = true; }

void TcpRelay::down() {
    m_state->open = false;
    std::lock_guard lock(m_state->mutex);
    // Shutdown rather than close: the pump threads still hold the descriptors and see end of
    // stream, while closing waits for the destructor.
    for (int fd : m_state->sockets) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace store_test
