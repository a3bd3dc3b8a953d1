/*
 * Runs window tests against a private Xvfb server. The WindowSession constructor checks that Xvfb,
 * xdotool and xwd are on PATH, makes a temporary folder, starts Xvfb with -displayfd and reads its
 * display number back through a pipe. Viewers are started with spawn() in the session environment,
 * each logging into that folder. They are found with xdotool, captured with xwd and parse_xwd as
 * 0xRRGGBB pixels, and stopped with SIGTERM. The destructor kills any viewer still listed, then
 * stops Xvfb, then deletes the folder.
 */
#include "tests/app/window_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ui/view_state.h"

// The current process's environment; spawn() appends every entry after the caller's own ones.
extern char** environ;

namespace pdf_viewer::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Searches each PATH directory in order and returns the first executable named `name`. An unset
// PATH falls back to /usr/bin:/bin, and empty entries are skipped rather than read as the current
// directory.
std::optional<fs::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return fs::path(dir) / name;
    return std::nullopt;
}

// Runs `command` through the shell and returns all of its standard output, read in 4096-byte
// chunks. A failed popen gives an empty string, and the exit status from pclose is dropped.
std::string capture_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

// Each char goes through uint8_t first so bytes above 0x7F do not sign-extend; for example 00 00
// 0A 28 gives 2600. The caller must keep at + 3 in range.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// An XWD file of a 24-bit TrueColor window with 32 bits a pixel, as Xvfb's
// windows are; anything else reads as nothing.
std::optional<WindowPicture> parse_xwd(const std::string& bytes) {
    // 100 bytes covers every header field read below, the last being the colour count at offset
    // 76.
    if (bytes.size() < 100) return std::nullopt;
    // XWD header fields, all 32-bit big-endian: header size at 0, pixmap width and height at 16
    // and 20, byte order at 28, bits per pixel at 44, bytes per line at 48 and colour count at 76.
    const std::uint32_t header = big_endian(bytes, 0), width = big_endian(bytes, 16), height = big_endian(bytes, 20);
    const std::uint32_t byte_order = big_endian(bytes, 28), bits = big_endian(bytes, 44);
    const std::uint32_t stride = big_endian(bytes, 48), colours = big_endian(bytes, 76);
    // Pixels follow the header and its colour table of 12-byte entries; with a 100-byte header and
    // no colours the first pixel is at offset 100.
    const std::size_t start = std::size_t(header) + std::size_t(colours) * 12;
    // Anything but 32 bits a pixel, or a dump too short for `height` rows of `stride` bytes,
    // yields nothing instead of reading past the end.
    if (bits != 32 || bytes.size() < start + std::size_t(stride) * height) return std::nullopt;
    WindowPicture picture{int(width), int(height), {}};
    picture.pixels.reserve(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are `stride` bytes apart, which can exceed width × 4. With header 100, no
            // colours and stride 10400, pixel (1, 2) starts at 100 + 20800 + 4 = 20904.
            const std::size_t at = start + std::size_t(y) * stride + std::size_t(x) * 4;
            const auto b = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
            // Byte order 0 (least significant first) stores blue, green, red, unused; the other
            // order stores unused, red, green, blue; both become 0xRRGGBB.
            picture.pixels.push_back(byte_order == 0 ? (b(2) << 16) | (b(1) << 8) | b(0)
                                                     : (b(1) << 16) | (b(2) << 8) | b(3));
        }
    return picture;
}

}  // namespace

// The char* arrays point into `argv` and `env_strings`, which must stay alive until posix_spawn
// returns. `env` entries come before the inherited ones. cargv[0] is used as the executable path
// as given, with no PATH search.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log) {
    std::vector<std::string> env_strings(env);
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env_strings) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, fd 1 is opened on the log, appending and created if needed, and fd 2 is made a
    // copy of it, so output and errors share one file. Other open descriptors, such as the pipe
    // end passed to Xvfb, are inherited.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // Any spawn failure leaves -1, so callers test pid > 0.
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls waitpid with WNOHANG every 20 ms until the deadline. A normal exit returns its code, and
// death by a signal returns 128 plus its number, so SIGTERM gives 143 and SIGKILL 137. After the
// deadline nothing is returned and the child is left unreaped.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// Sums utime (field 14) and stime (field 15) of /proc/<pid>/stat. The name in field 2 is
// parenthesised and may itself hold spaces or ')', so parsing starts after the last ')' plus the
// following space. A missing process gives -1.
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

// A missing tool sets m_skip and returns before any folder or server exists, so started() is false
// and the destructor removes nothing.
WindowSession::WindowSession() {
    const auto xvfb = find_program("Xvfb");
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
        if (!find_program(tool)) {
            m_skip = std::string(tool) + " is not installed; window test skipped";
            return;
        }
    // The pid plus a steady-clock count keeps folders of separate processes and of successive
    // sessions apart.
    m_dir = fs::temp_directory_path() / ("pv_window_" + std::to_string(getpid()) + "_" +
                                         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(m_dir);
    // Xvfb picks a free display itself and writes its number to the pipe, so
    // parallel tests never share a server.
    int fds[2];
    // Without a pipe m_display stays empty, so started() reports false.
    if (pipe(fds) != 0) return;
    // No reset when the last client leaves: a window started just as a short
    // client (an AT-SPI launcher, xdotool) disconnects would find the server
    // resetting and fail to open its display.
    m_xvfb = spawn({xvfb->string(), "-displayfd", std::to_string(fds[1]), "-screen", "0", "2600x1000x24", "-noreset",
                    "-nolisten", "tcp"},
                   {}, m_dir / "xvfb.log");
    // The parent closes its write end so that, if Xvfb exits without writing, read() sees end of
    // file instead of blocking.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Only a started server and a non-empty number set the display; for example "7" becomes ":7".
    if (!number.empty() && m_xvfb > 0) m_display = ":" + number;
}

// Viewers are killed and reaped before Xvfb gets SIGTERM, and the folder with its logs and viewer
// data is removed last. m_dir is empty if the constructor returned early.
WindowSession::~WindowSession() {
    for (pid_t viewer : m_viewers) {
        kill(viewer, SIGKILL);
        wait_exit(viewer, 2s);
    }
    if (m_xvfb > 0) {
        kill(m_xvfb, SIGTERM);
        wait_exit(m_xvfb, 5s);
    }
    if (!m_dir.empty()) fs::remove_all(m_dir);
}

// The XDG data and state folders lie inside the session folder, so whatever a viewer stores is
// deleted with the session.
std::vector<std::string> WindowSession::environment() const {
    // GL off: GDK would otherwise probe it through Mesa's software driver,
    // which leaks at exit from a module it has already unloaded, where the
    // leak checker can neither name nor suppress it.
    return {"DISPLAY=" + m_display, "GSK_RENDERER=cairo", "GDK_DEBUG=gl-disable", "GTK_A11Y=none", "NO_AT_BRIDGE=1",
            "XDG_DATA_HOME=" + (m_dir / "data").string(), "XDG_STATE_HOME=" + (m_dir / "state").string(),
            "KESA_WORKSPACE_ID=e2e"};
}

// `env` entries are added after the session defaults. The log is named after the number of viewers
// already listed, and only a started viewer is listed, so the destructor only signals real
// children.
pid_t WindowSession::start_viewer(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv = {PV_VIEWER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> all = environment();
    all.insert(all.end(), env.begin(), env.end());
    const pid_t pid = spawn(argv, all, m_dir / ("viewer-" + std::to_string(m_viewers.size()) + ".log"));
    if (pid > 0) m_viewers.push_back(pid);
    return pid;
}

std::string WindowSession::find_window(pid_t viewer) {
    // 150 tries 100 ms apart make the 15 s limit. The first output line, a window id, is returned;
    // if no window appears the result is an empty string.
    for (int i = 0; i < 150; ++i) {
        const std::string out = xdotool("search --all --onlyvisible --pid " + std::to_string(viewer) + " --name \"PDF Viewer\"");
        if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

// The log's number is the viewer's position in m_viewers; an unlisted pid gives an empty string.
std::string WindowSession::log(pid_t viewer) const {
    for (std::size_t i = 0; i < m_viewers.size(); ++i)
        if (m_viewers[i] == viewer) {
            std::ifstream in(m_dir / ("viewer-" + std::to_string(i) + ".log"));
            return std::string((std::istreambuf_iterator<char>(in)), {});
        }
    return {};
}

// A viewer leaves the list only if it exited within 10 s; otherwise the destructor still kills it.
std::optional<int> WindowSession::stop(pid_t viewer) {
    kill(viewer, SIGTERM);
    const auto status = wait_exit(viewer, 10s);
    if (status) std::erase(m_viewers, viewer);
    return status;
}

// Runs in the shell with DISPLAY set to the session's display. Errors are discarded, so a failed
// search returns an empty string.
std::string WindowSession::xdotool(const std::string& args) const {
    return capture_output("DISPLAY=" + m_display + " xdotool " + args + " 2>/dev/null");
}

// Each environment entry is single-quoted and handed to env ahead of the command, and error output
// is merged into the result.
std::string WindowSession::run(const std::string& command) const {
    std::string prefix;
    for (const std::string& e : environment()) prefix += "'" + e + "' ";
    return capture_output("env " + prefix + command + " 2>&1");
}

// An empty or unusable dump, for example for an unknown window id, parses to nothing.
std::optional<WindowPicture> WindowSession::capture(const std::string& window) const {
    return parse_xwd(capture_output("DISPLAY=" + m_display + " xwd -silent -id " + window));
}

// Uses the viewer's own layout code rather than fixed numbers. A loaded state is laid out in a
// 1280 × 800 area with one 612 × 792 page (Letter in points), and page 1 is mapped from page units
// to screen.
kesa_ui::Point letter_window_point(double x, double y) {
    ui::ViewState view;
    view.document_loaded = true;
    ui::relayout(view, {0, 0, 1280, 800}, ui::Tool::Select);
    ui::set_pages(view, {kesa_ui::Size{612, 792}}, ui::Tool::Select);
    return ui::screen_at(view, 1, {x, y});
}

}  // namespace pdf_viewer::app::testing
