#pragma once
// A private X display for window tests: Xvfb on a display number it picks
// itself, viewer windows started on it with their own room folder, xdotool
// to drive them, and xwd to read back what a window shows.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace pdf_viewer::app::testing {

// A window's pixels as xwd reads them: 0xRRGGBB, rows top to bottom.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

class WindowSession {
public:
    WindowSession();
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Why the session could not start (a program is missing), for GTEST_SKIP.
    const std::optional<std::string>& skip_reason() const { return m_skip; }
    bool started() const { return !m_skip && !m_display.empty(); }
    const std::filesystem::path& dir() const { return m_dir; }

    // The environment every program of the session gets: the display, the
    // room folder and workspace, software rendering, no accessibility bus.
    std::vector<std::string> environment() const;

    // Starts the viewer with `args`; `env` is added to environment().
    pid_t start_viewer(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});
    // The X window of a viewer process, waiting up to 15 s for it.
    std::string find_window(pid_t viewer);
    // A viewer's standard output and error so far.
    std::string log(pid_t viewer) const;
    // Stops a viewer (SIGTERM) and returns its exit status.
    std::optional<int> stop(pid_t viewer);

    std::string xdotool(const std::string& args) const;
    // Runs a shell command in the session's environment and returns its output.
    std::string run(const std::string& command) const;
    std::optional<WindowPicture> capture(const std::string& window) const;

private:
    std::optional<std::string> m_skip;
    std::filesystem::path m_dir;
    std::string m_display;
    pid_t m_xvfb = -1;
    std::vector<pid_t> m_viewers;
};

// Starts `argv` with `env` added to this process's environment; output goes to `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& log);
// Waits up to `limit` for the child to exit; its exit status, or none.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit);
// CPU time (user + system) of a process in clock ticks.
long cpu_ticks(pid_t pid);
// Where a point of a one-page Letter document (page units) shows in a
// 1280 × 800 viewer window at fit page.
kesa_ui::Point letter_window_point(double x, double y);

}  // namespace pdf_viewer::app::testing
