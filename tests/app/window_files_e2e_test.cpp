// Opening a file through the window's own picker, under a private Xvfb
// server and a private session bus on which no file portal runs: GTK's
// dialog comes up over the window, takes a typed path, and the document opens.

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform_ui/private_bus.h"
#include "tests/app/window_session.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"
#include "tests/wait_until.h"

namespace pdf_viewer::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::uint32_t channel_max(std::uint32_t rgb) { return std::max({rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF}); }

// Pixels of the window's middle band that are white (a page) and dark (its text).
struct PagePixels {
    int white = 0;
    int dark = 0;
};

PagePixels page_pixels(const WindowPicture& picture) {
    PagePixels count;
    for (int y = picture.height / 8; y < picture.height * 7 / 8; ++y)
        for (int x = picture.width / 4; x < picture.width * 3 / 4; ++x) {
            const std::uint32_t rgb = picture.at(x, y);
            if (rgb == 0xFFFFFF) ++count.white;
            if (channel_max(rgb) < 0x60) ++count.dark;
        }
    return count;
}

class WindowFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_session.skip_reason()) GTEST_SKIP() << *m_session.skip_reason();
        ASSERT_TRUE(m_session.started()) << "could not start Xvfb";
        m_bus.emplace(m_session.dir());
        if (m_bus->address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    }

    // Presses Ctrl+O in `window` until the open dialog shows (a key sent
    // while the window is still taking the focus back can be lost); its id.
    std::string open_dialog(const std::string& window) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_session.xdotool("windowfocus --sync " + window);
            m_session.xdotool("key --window " + window + " ctrl+o");
            if (std::string dialog = find_named("Open a PDF", 30); !dialog.empty()) return dialog;
        }
        return {};
    }

    // The visible window named `title`, waiting up to `tenths` × 0.1 s; empty if none.
    std::string find_named(const std::string& title, int tenths = 100) {
        for (int i = 0; i < tenths; ++i) {
            const std::string out = m_session.xdotool("search --all --onlyvisible --name \"" + title + "\"");
            if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    bool gone(const std::string& title) {
        return pdf_viewer::testing::wait_until(
            [&] { return m_session.xdotool("search --all --onlyvisible --name \"" + title + "\"").empty(); },
            pdf_viewer::testing::kGenerousDeadline, 100ms);
    }
    // The page of a document once it shows (white paper with dark text), or
    // what shows when the deadline passes.
    PagePixels wait_for_page(const std::string& window) {
        PagePixels page;
        pdf_viewer::testing::wait_until([&] {
            if (auto picture = m_session.capture(window)) page = page_pixels(*picture);
            return page.white > 50000 && page.dark > 50;
        });
        return page;
    }

    WindowSession m_session;
    std::optional<kesa_ui::testing::PrivateBus> m_bus;
};

TEST_F(WindowFiles, CtrlOOpensTheTypedPathFromGtksDialogAndItsPagesDraw) {
    namespace recipes = pdf_viewer::engine::testing;
    recipes::PdfRecipe recipe;
    recipe.pages.assign(2, recipes::BuilderPage{"0 0 612 792", 0, "Chosen through the dialog"});
    const std::string built = recipes::write_pdf("e2e-picked.pdf", recipe).string();

    const pid_t viewer = m_session.start_viewer({}, {"DBUS_SESSION_BUS_ADDRESS=" + m_bus->address()});
    const std::string window = m_session.find_window(viewer);
    ASSERT_FALSE(window.empty()) << m_session.log(viewer);
    // Once the window has drawn (its empty screen has dark parts), it shows no page.
    std::optional<WindowPicture> before;
    ASSERT_TRUE(pdf_viewer::testing::wait_until([&] {
        before = m_session.capture(window);
        return before && page_pixels(*before).dark + page_pixels(*before).white > 1000;
    })) << m_session.log(viewer);
    EXPECT_LT(page_pixels(*before).white, 20000) << "the empty window shows no page";

    // Escape closes the dialog without choosing; the window stays empty.
    std::string dialog = open_dialog(window);
    ASSERT_FALSE(dialog.empty()) << m_session.log(viewer);
    m_session.xdotool("windowfocus --sync " + dialog);
    m_session.xdotool("key Escape");
    ASSERT_TRUE(gone("Open a PDF"));

    dialog = open_dialog(window);
    ASSERT_FALSE(dialog.empty()) << m_session.log(viewer);
    m_session.xdotool("windowfocus --sync " + dialog);
    m_session.xdotool("type --delay 15 '" + built + "'");
    std::this_thread::sleep_for(300ms);
    m_session.xdotool("key Return");
    ASSERT_TRUE(gone("Open a PDF")) << m_session.log(viewer);

    const PagePixels page = wait_for_page(window);
    EXPECT_GT(page.white, 50000) << "the chosen document's page shows";
    EXPECT_GT(page.dark, 50) << "its text is drawn";
    const std::string log = m_session.log(viewer);
    EXPECT_EQ(log.find("Couldn't open the file chooser"), std::string::npos) << log;

    // A window asked to stop while its dialog is up closes the dialog and ends cleanly.
    ASSERT_FALSE(open_dialog(window).empty());
    const auto status = m_session.stop(viewer);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << log;
}

// Typed through the window's input method: a wrong password keeps the
// document closed, the right one opens it.
TEST_F(WindowFiles, AProtectedFileOpensOnceItsPasswordIsTypedOnTheErrorScreen) {
    namespace recipes = pdf_viewer::engine::testing;
    recipes::PdfRecipe recipe;
    recipe.pages.assign(1, recipes::BuilderPage{"0 0 612 792", 0, "Behind a password"});
    auto locked = recipes::encrypt_pdf(recipes::write_pdf("e2e-locked-plain.pdf", recipe), "e2e-locked.pdf",
                                       recipes::Cipher::Aes_128, "open-sesame");
    ASSERT_TRUE(locked) << locked.error().message;

    const pid_t viewer = m_session.start_viewer({locked->string()}, {"DBUS_SESSION_BUS_ADDRESS=" + m_bus->address()});
    const std::string window = m_session.find_window(viewer);
    ASSERT_FALSE(window.empty()) << m_session.log(viewer);
    // Keys reach the password field only once the error screen is up.
    auto logged = [&](std::string_view text) {
        return pdf_viewer::testing::wait_until([&] { return m_session.log(viewer).find(text) != std::string::npos; });
    };
    ASSERT_TRUE(logged("needs a password")) << m_session.log(viewer);
    m_session.xdotool("windowfocus --sync " + window);
    auto type_and_enter = [&](const std::string& text) {
        m_session.xdotool("type --window " + window + " --delay 15 '" + text + "'");
        m_session.xdotool("key --window " + window + " Return");
    };

    type_and_enter("wrong-guess");
    // The guess was tried and refused: only then does the empty page say something.
    ASSERT_TRUE(logged("wrong password")) << m_session.log(viewer);
    auto refused = m_session.capture(window);
    ASSERT_TRUE(refused);
    EXPECT_LT(page_pixels(*refused).white, 20000) << "a wrong password opens nothing";
    type_and_enter("open-sesame");
    const PagePixels page = wait_for_page(window);
    EXPECT_GT(page.white, 50000) << m_session.log(viewer);
    EXPECT_GT(page.dark, 50);
    const std::string log = m_session.log(viewer);
    EXPECT_EQ(log.find("open-sesame"), std::string::npos) << "the password is never logged";
    const auto status = m_session.stop(viewer);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << log;
}

}  // namespace
}  // namespace pdf_viewer::app::testing
