// The real window's clipboard under a private Xvfb server: a double-clicked
// word and Ctrl+C put text on the display's clipboard, a Shift-drag puts a
// PNG image there, and another program's text pastes into the search field;
// xclip plays the other program.

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/viewer_fixture.h"
#include "tests/app/window_session.h"
#include "tests/wait_until.h"

namespace pdf_viewer::app::testing {
namespace {

using namespace std::chrono_literals;

// The clipboard's PNG image as xclip reads it, once there is one (the
// picture to cut it from may still be rendering).
std::string read_clipboard_png(const WindowSession& session) {
    std::string out;
    pdf_viewer::testing::wait_until(
        [&] {
            out = session.run("timeout 2 xclip -selection clipboard -t image/png -o 2>/dev/null");
            return out.starts_with("\x89PNG");
        },
        pdf_viewer::testing::kGenerousDeadline, 250ms);
    return out;
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

TEST(ClipboardWindow, TextAndRegionCopiesReachTheDisplaysClipboard) {
    WindowSession session;
    if (session.skip_reason()) GTEST_SKIP() << *session.skip_reason();
    if (session.run("command -v xclip").empty()) GTEST_SKIP() << "xclip is not installed; clipboard test skipped";
    ASSERT_TRUE(session.started());

    // The same document and window size headless, to find where the word is drawn.
    Viewer headless(text_recipe(), 1280, 800);
    const engine::TextLayer* layer = nullptr;
    headless.lines_of(1);
    layer = headless.app().session().text(1);
    ASSERT_NE(layer, nullptr);
    const std::size_t offset = layer->text.find("keeper");
    const engine::TextChar* k = nullptr;
    for (const engine::TextChar& c : layer->chars)
        if (c.offset == offset + 2) k = &c;
    ASSERT_NE(k, nullptr);
    const kesa_ui::Point word = headless.at(1, k->x + k->width / 2, k->y + k->height / 2);
    const kesa_ui::Point region_from = headless.at(1, 300, 300);
    const kesa_ui::Point region_to = headless.at(1, 400, 350);

    const auto path = engine::testing::write_pdf("clipboard_window.pdf", text_recipe());
    const pid_t viewer = session.start_viewer({path.string()});
    const std::string window = session.find_window(viewer);
    ASSERT_FALSE(window.empty()) << session.log(viewer);
    session.xdotool("windowsize --sync " + window + " 1280 800");
    session.xdotool("windowfocus --sync " + window);

    // Until the document is open and the page's text has arrived a double
    // click selects nothing: try again.
    auto at = [](kesa_ui::Point p) { return std::to_string(int(p.x)) + " " + std::to_string(int(p.y)); };
    std::string copied;
    pdf_viewer::testing::wait_until(
        [&] {
            session.xdotool("mousemove --window " + window + " " + at(word) + " click --repeat 2 --delay 60 1");
            session.xdotool("key --window " + window + " ctrl+c");
            copied = session.run("timeout 2 xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null");
            return copied == "keeper";
        },
        pdf_viewer::testing::kGenerousDeadline, 500ms);
    EXPECT_EQ(copied, "keeper") << session.log(viewer);

    session.xdotool("mousemove --window " + window + " " + at(region_from) + " keydown shift mousedown 1");
    session.xdotool("mousemove --window " + window + " " + at({(region_from.x + region_to.x) / 2, region_to.y}));
    session.xdotool("mousemove --window " + window + " " + at(region_to) + " mouseup 1 keyup shift");
    // A 100 × 50 point region of the 1224-pixel-wide picture of a 612-point page.
    const std::string png = read_clipboard_png(session);
    ASSERT_GE(png.size(), 24u) << session.log(viewer);
    ASSERT_EQ(png.substr(1, 3), "PNG") << png;
    EXPECT_NEAR(big_endian(png, 16), 200u, 4u);
    EXPECT_NEAR(big_endian(png, 20), 100u, 4u);

    // Another program's text pastes into the search field: select it there
    // and copy it back to see what arrived.
    session.run("sh -c 'printf stair | xclip -selection clipboard -i >/dev/null 2>&1'");
    // The window takes keys in order: the search opens before the paste.
    session.xdotool("key --window " + window + " ctrl+f ctrl+v");
    std::string pasted;
    pdf_viewer::testing::wait_until(
        [&] {
            session.xdotool("key --window " + window + " ctrl+a ctrl+c");
            pasted = session.run("timeout 2 xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null");
            return pasted == "stair";
        },
        pdf_viewer::testing::kGenerousDeadline, 250ms);
    EXPECT_EQ(pasted, "stair") << session.log(viewer);

    const auto status = session.stop(viewer);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << session.log(viewer);
}

}  // namespace
}  // namespace pdf_viewer::app::testing
