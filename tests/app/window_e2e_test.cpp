// Drives the real pdf-viewer window under a private Xvfb server with xdotool.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/pdf_builder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<fs::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return fs::path(dir) / name;
    return std::nullopt;
}

// Starts `argv` with `env` added to this process's environment; output goes to `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& log) {
    std::vector<std::string> env_strings(env);
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env_strings) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `limit` for the child to exit; its exit status, or none.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

std::string run_capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        pclose(pipe);
    }
    return out;
}

// CPU time (user + system) of a process in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), {});
    const auto close = content.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        auto xvfb = find_program("Xvfb");
        auto xdotool = find_program("xdotool");
        if (!xvfb || !xdotool) GTEST_SKIP() << "Xvfb or xdotool is not installed; window test skipped";
        m_dir = fs::temp_directory_path() / ("pv_e2e_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        // Xvfb picks a free display itself and writes its number to the pipe,
        // so parallel tests never share a server.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_xvfb = spawn({xvfb->string(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                        "1600x1000x24", "-nolisten", "tcp"},
                       {}, m_dir / "xvfb.log");
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb reported no display";
        m_display = ":" + number;
        ASSERT_GT(m_xvfb, 0) << "could not start Xvfb";
    }

    void TearDown() override {
        if (m_viewer > 0) {
            kill(m_viewer, SIGKILL);
            wait_exit(m_viewer, 2s);
        }
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            wait_exit(m_xvfb, 5s);
        }
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    void start_viewer(const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {PV_VIEWER_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // GL off: GDK would otherwise probe it through Mesa's software driver,
        // which leaks at exit from a module it has already unloaded, where the
        // leak checker can neither name nor suppress it.
        m_viewer = spawn(argv,
                         {"DISPLAY=" + m_display, "GSK_RENDERER=cairo", "GDK_DEBUG=gl-disable", "GTK_A11Y=none",
                          "NO_AT_BRIDGE=1", "XDG_DATA_HOME=" + (m_dir / "data").string(),
                          "KESA_WORKSPACE_ID=e2e"},
                         m_dir / "viewer.log");
        ASSERT_GT(m_viewer, 0);
    }

    std::string xdotool(const std::string& args) {
        return run_capture("DISPLAY=" + m_display + " xdotool " + args + " 2>/dev/null");
    }

    // The id of the window titled "PDF Viewer", waiting up to 15 s for it.
    std::string find_window() {
        for (int i = 0; i < 150; ++i) {
            std::string out = xdotool("search --name \"PDF Viewer\"");
            if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    std::string viewer_log() {
        std::ifstream log(m_dir / "viewer.log");
        return std::string((std::istreambuf_iterator<char>(log)), {});
    }

    fs::path m_dir;
    std::string m_display;
    pid_t m_xvfb = -1;
    pid_t m_viewer = -1;
};

TEST_F(WindowEndToEnd, WindowOpensIdlesWithoutCpuAndClosesWithStatusZero) {
    start_viewer();
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << viewer_log();

    // Let the first frames settle, then measure two idle seconds.
    std::this_thread::sleep_for(1s);
    const long before = cpu_ticks(m_viewer);
    std::this_thread::sleep_for(2s);
    const long after = cpu_ticks(m_viewer);
    const double cpu_share = double(after - before) / (2.0 * sysconf(_SC_CLK_TCK));
    EXPECT_LT(cpu_share, 0.03) << "idle window used " << cpu_share * 100 << "% CPU";

    // Ctrl+Q is the keyboard's way to close the window.
    xdotool("windowfocus --sync " + window);
    xdotool("key --window " + window + " ctrl+q");
    const auto status = wait_exit(m_viewer, 10s);
    m_viewer = -1;
    ASSERT_TRUE(status.has_value()) << "the viewer did not exit after Ctrl+Q";
    EXPECT_EQ(*status, 0) << viewer_log();
    // The interactive run opened the workspace's review room.
    EXPECT_TRUE(fs::exists(m_dir / "data" / "pdf-viewer" / "rooms" / "e2e.sqlite")) << viewer_log();
}

// Opening a file keeps frames coming until the worker answers; afterwards
// the window must fall idle again.
TEST_F(WindowEndToEnd, WindowFallsIdleAfterOpeningAFileFromTheCommandLine) {
    namespace recipes = pdf_viewer::engine::testing;
    recipes::PdfRecipe recipe;
    recipe.pages.assign(2, recipes::BuilderPage{"0 0 612 792", 0, "A page of text"});
    recipe.bookmarks = {{"First", 0}, {"Last", 1}};
    const std::string built = recipes::write_pdf("e2e-bookmarks.pdf", recipe).string();
    for (const std::string& file : {built, std::string("/nonexistent.pdf")}) {
        SCOPED_TRACE(file);
        start_viewer({file});
        ASSERT_FALSE(find_window().empty()) << viewer_log();
        std::this_thread::sleep_for(4s);  // the opening toast fades after about 3 s
        const long before = cpu_ticks(m_viewer);
        std::this_thread::sleep_for(2s);
        const double cpu_share = double(cpu_ticks(m_viewer) - before) / (2.0 * sysconf(_SC_CLK_TCK));
        EXPECT_LT(cpu_share, 0.03) << "window still busy: " << cpu_share * 100 << "% CPU";
        kill(m_viewer, SIGTERM);
        const auto status = wait_exit(m_viewer, 10s);
        m_viewer = -1;
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << viewer_log();
    }
}

TEST_F(WindowEndToEnd, StopSignalShutsDownCleanly) {
    start_viewer();
    ASSERT_FALSE(find_window().empty()) << viewer_log();
    kill(m_viewer, SIGTERM);
    const auto status = wait_exit(m_viewer, 10s);
    m_viewer = -1;
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << viewer_log();
}

}  // namespace
