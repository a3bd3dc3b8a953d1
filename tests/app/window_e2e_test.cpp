// Drives the real pdf-viewer window under a private Xvfb server with xdotool.

#include <signal.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

double cpu_share_over(pid_t pid, std::chrono::seconds span) {
    const long before = cpu_ticks(pid);
    std::this_thread::sleep_for(span);
    return double(cpu_ticks(pid) - before) / (double(span.count()) * double(sysconf(_SC_CLK_TCK)));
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

    // Let the first frames settle, then measure two idle seconds.
    std::this_thread::sleep_for(1s);
    const double cpu_share = cpu_share_over(viewer, 2s);
    EXPECT_LT(cpu_share, 0.03) << "idle window used " << cpu_share * 100 << "% CPU";

    // Ctrl+Q is the keyboard's way to close the window.
    m_session.xdotool("windowfocus --sync " + window);
    m_session.xdotool("key --window " + window + " ctrl+q");
    const auto status = wait_exit(viewer, 10s);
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
        std::this_thread::sleep_for(4s);  // the opening toast fades after about 3 s
        const double cpu_share = cpu_share_over(viewer, 2s);
        EXPECT_LT(cpu_share, 0.03) << "window still busy: " << cpu_share * 100 << "% CPU";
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
