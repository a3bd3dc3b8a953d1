// Drives the real pdf-viewer window under a private Xvfb server with xdotool.

#include <signal.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"
#include "tests/wait_until.h"

namespace pdf_viewer::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An idle window draws no frames, so its CPU time stands still; one that
// keeps drawing never has such a second. CPU time, unlike the wall clock,
// does not stretch on a loaded machine, so waiting for one idle second under
// a generous deadline tells a window that settles from one that never does.
// (How much CPU an idle window takes is measured by bench/ui/bench_window.)
constexpr long kIdleTicksPerSecond = 2;  // housekeeping wakes, a checkpoint

bool falls_idle(pid_t pid) {
    return pdf_viewer::testing::wait_until(
        [&] {
            const long before = cpu_ticks(pid);
            std::this_thread::sleep_for(1s);
            return cpu_ticks(pid) - before <= kIdleTicksPerSecond;
        },
        pdf_viewer::testing::kGenerousDeadline, 0ms);
}

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_session.skip_reason()) GTEST_SKIP() << *m_session.skip_reason();
        ASSERT_TRUE(m_session.started()) << "could not start Xvfb";
    }
    WindowSession m_session;
};

TEST_F(WindowEndToEnd, WindowOpensIdlesWithoutCpuAndClosesWithStatusZero) {
    const pid_t viewer = m_session.start_viewer();
    const std::string window = m_session.find_window(viewer);
    ASSERT_FALSE(window.empty()) << m_session.log(viewer);

    EXPECT_TRUE(falls_idle(viewer)) << "the window kept drawing\n" << m_session.log(viewer);

    // Ctrl+Q is the keyboard's way to close the window.
    m_session.xdotool("windowfocus --sync " + window);
    m_session.xdotool("key --window " + window + " ctrl+q");
    const auto status = wait_exit(viewer, pdf_viewer::testing::kGenerousDeadline);
    ASSERT_TRUE(status.has_value()) << "the viewer did not exit after Ctrl+Q";
    EXPECT_EQ(*status, 0) << m_session.log(viewer);
    // The interactive run opened the workspace's review room.
    EXPECT_TRUE(fs::exists(m_session.dir() / "data" / "pdf-viewer" / "rooms" / "e2e.sqlite")) << m_session.log(viewer);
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
        const pid_t viewer = m_session.start_viewer({file});
        ASSERT_FALSE(m_session.find_window(viewer).empty()) << m_session.log(viewer);
        // The opening toast fades after about 3 s; then nothing moves.
        EXPECT_TRUE(falls_idle(viewer)) << "the window kept drawing\n" << m_session.log(viewer);
        const auto status = m_session.stop(viewer);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << m_session.log(viewer);
    }
}

TEST_F(WindowEndToEnd, StopSignalShutsDownCleanly) {
    const pid_t viewer = m_session.start_viewer();
    ASSERT_FALSE(m_session.find_window(viewer).empty()) << m_session.log(viewer);
    const auto status = m_session.stop(viewer);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << m_session.log(viewer);
}

}  // namespace
}  // namespace pdf_viewer::app::testing
