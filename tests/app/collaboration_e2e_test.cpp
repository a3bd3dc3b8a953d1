// Two real windows on one review room: a highlight dragged in one shows in
// the other, which sits idle, and the room keeps it with its author. How
// soon it shows is measured by bench/ui/bench_window.

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"
#include "tests/wait_until.h"

namespace pdf_viewer::app::testing {
namespace {

using namespace std::chrono_literals;
using pdf_viewer::testing::wait_until;

constexpr double kLineMiddle = 84;  // page units: the middle of a 24-point line whose baseline is at 700

// Pixels along the text line that a yellow highlight tints.
int highlighted_pixels(const WindowPicture& picture) {
    const kesa_ui::Point from = letter_window_point(80, kLineMiddle - 6), to = letter_window_point(280, kLineMiddle + 6);
    int count = 0;
    for (int y = int(from.y); y < int(to.y) && y < picture.height; ++y)
        for (int x = int(from.x); x < int(to.x) && x < picture.width; ++x) {
            const std::uint32_t c = picture.at(x, y);
            const int r = int(c >> 16), b = int(c & 0xff);
            count += r > 200 && b < r - 50;
        }
    return count;
}

// Dark pixels of the glyphs on the same stretch of the line: the page is drawn.
int text_pixels(const WindowPicture& picture) {
    const kesa_ui::Point from = letter_window_point(80, kLineMiddle - 6), to = letter_window_point(280, kLineMiddle + 6);
    int count = 0;
    for (int y = int(from.y); y < int(to.y) && y < picture.height; ++y)
        for (int x = int(from.x); x < int(to.x) && x < picture.width; ++x) {
            const std::uint32_t c = picture.at(x, y);
            count += int(c >> 16) < 96 && int((c >> 8) & 0xff) < 96 && int(c & 0xff) < 96;
        }
    return count;
}

TEST(CollaborationEndToEnd, AHighlightReachesAnIdleSecondWindowAndTheRoomWithItsAuthor) {
    WindowSession session;
    if (session.skip_reason()) GTEST_SKIP() << *session.skip_reason();
    ASSERT_TRUE(session.started());
    engine::testing::PdfRecipe recipe;
    recipe.pages[0].lines = {{72, 700, 24, "The keeper climbed the iron stair"}};
    const std::string pdf = (session.dir() / "review.pdf").string();
    std::filesystem::copy_file(engine::testing::write_pdf("collaboration.pdf", recipe), pdf);

    const pid_t idle = session.start_viewer({pdf}, {"MORVA_APP_ID=Ben"});
    const pid_t marking = session.start_viewer({pdf}, {"MORVA_APP_ID=Ada"});
    const std::string idle_window = session.find_window(idle);
    const std::string window = session.find_window(marking);
    ASSERT_FALSE(idle_window.empty()) << session.log(idle);
    ASSERT_FALSE(window.empty()) << session.log(marking);
    // Side by side on the wide screen, so the pointer reaches the marking window only.
    session.xdotool("windowmove --sync " + idle_window + " 1300 0");
    session.xdotool("windowmove --sync " + window + " 0 0");
    // The baseline means something only once the idle window shows the page's text.
    std::optional<WindowPicture> before;
    const bool painted = wait_until([&] {
        before = session.capture(idle_window);
        return before && text_pixels(*before) > 100;
    });
    ASSERT_TRUE(painted) << "the idle window never showed the page\n" << session.log(idle);
    EXPECT_LT(highlighted_pixels(*before), 50);
    // The marking window too, so the drag meets the page's text.
    ASSERT_TRUE(wait_until([&] {
        auto picture = session.capture(window);
        return picture && text_pixels(*picture) > 100;
    })) << "the marking window never showed the page\n" << session.log(marking);

    // Highlight tool, then a drag across the line.
    const kesa_ui::Point start = letter_window_point(60, kLineMiddle), end = letter_window_point(300, kLineMiddle + 2);
    session.xdotool("windowfocus --sync " + window);
    session.xdotool("key --window " + window + " 2");
    session.xdotool("mousemove --window " + window + " " + std::to_string(int(start.x)) + " " + std::to_string(int(start.y)) +
                    " mousedown 1");
    for (int i = 1; i <= 6; ++i) {
        const double t = i / 6.0;
        session.xdotool("mousemove --window " + window + " " + std::to_string(int(start.x + (end.x - start.x) * t)) + " " +
                        std::to_string(int(start.y + (end.y - start.y) * t)));
    }
    session.xdotool("mouseup 1");

    int tinted = 0;
    const bool shown = wait_until([&] {
        if (auto picture = session.capture(idle_window)) tinted = highlighted_pixels(*picture);
        return tinted > 300;
    });
    EXPECT_TRUE(shown) << "the idle window never showed the highlight (" << tinted << " tinted pixels)\n"
                       << session.log(idle);

    session.xdotool("key --window " + window + " ctrl+q");
    ASSERT_EQ(wait_exit(marking, pdf_viewer::testing::kGenerousDeadline), 0) << session.log(marking);
    const auto dump = nlohmann::json::parse(session.run(std::string(PV_ROOM_BINARY) + " dump '" + pdf + "'"), nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    ASSERT_EQ(dump["annotations"].size(), 1u) << dump.dump(2);
    EXPECT_EQ(dump["annotations"][0]["author"], "Ada");
    EXPECT_TRUE(dump["annotations"][0]["geom"].contains("Highlight")) << dump.dump(2);
}

}  // namespace
}  // namespace pdf_viewer::app::testing
