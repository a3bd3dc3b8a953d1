// Two real windows on one review room: a page dragged to the top of one
// window's page rail shows at the top of the other's, which sits idle. How
// soon it shows is measured by bench/ui/bench_window.

#include <array>

#include <gtest/gtest.h>

#include "app/pdf_app.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/app/coloured_pages.h"
#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"
#include "tests/wait_until.h"

namespace pdf_viewer::app::testing {
namespace {

using pdf_viewer::testing::wait_until;

// Where the rail lays out its thumbnails in a 1280 × 800 window on `pdf`,
// as the window itself does.
std::vector<kesa_ui::Rect> thumbnail_rects(const std::filesystem::path& pdf) {
    auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(), std::make_unique<PdfApp>(), 1280, 800,
                                                         kesa_ui::Theme::light());
    harness.with_records(persist::RecordSet::in_memory());
    auto& app = static_cast<PdfApp&>(harness.root());
    app.start_open(pdf.string());
    EXPECT_TRUE(harness.wait_for_visuals(pdf_viewer::testing::kGenerousDeadline).has_value());
    return app.rail().thumb_rects();
}

std::array<Hue, 3> rail_order(const WindowSession& session, const std::string& window,
                              const std::vector<kesa_ui::Rect>& thumbs) {
    std::array<Hue, 3> order{Hue::Other, Hue::Other, Hue::Other};
    if (auto picture = session.capture(window))
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = hue_at(*picture, thumbs[i].centre());
    return order;
}

std::string move_to(const std::string& window, kesa_ui::Point p) {
    return "mousemove --window " + window + " " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
}

TEST(RailEndToEnd, APageDraggedToTheTopShowsThereInAnIdleSecondWindow) {
    WindowSession session;
    if (session.skip_reason()) GTEST_SKIP() << *session.skip_reason();
    ASSERT_TRUE(session.started());
    const std::filesystem::path pdf = session.dir() / "pages.pdf";
    std::filesystem::copy_file(engine::testing::write_pdf("rail.pdf", coloured_pages()), pdf);
    const std::vector<kesa_ui::Rect> thumbs = thumbnail_rects(pdf);
    ASSERT_EQ(thumbs.size(), 3u);

    const pid_t idle = session.start_viewer({pdf.string()}, {"MORVA_APP_ID=Ben"});
    const pid_t dragging = session.start_viewer({pdf.string()}, {"MORVA_APP_ID=Ada"});
    const std::string idle_window = session.find_window(idle);
    const std::string window = session.find_window(dragging);
    ASSERT_FALSE(idle_window.empty()) << session.log(idle);
    ASSERT_FALSE(window.empty()) << session.log(dragging);
    session.xdotool("windowmove --sync " + idle_window + " 1300 0");
    session.xdotool("windowmove --sync " + window + " 0 0");
    // Both open the file and draw their thumbnails.
    const std::array<Hue, 3> before{Hue::Red, Hue::Green, Hue::Blue};
    ASSERT_TRUE(wait_until([&] { return rail_order(session, idle_window, thumbs) == before; }))
        << session.log(idle);
    ASSERT_TRUE(wait_until([&] { return rail_order(session, window, thumbs) == before; })) << session.log(dragging);

    // The blue third page, held by its middle, dragged above the first slot's middle.
    const kesa_ui::Point grab = thumbs[2].centre();
    const kesa_ui::Point drop{grab.x, thumbs[0].centre().y - thumbs[0].height() * 0.3};
    session.xdotool("windowfocus --sync " + window);
    session.xdotool(move_to(window, grab) + " mousedown 1");
    for (int i = 1; i <= 8; ++i) {
        const double t = i / 8.0;
        session.xdotool(move_to(window, {grab.x, grab.y + (drop.y - grab.y) * t}));
    }
    session.xdotool("mouseup 1");

    // The moved page on top and the first behind it: the order has arrived.
    // The last thumbnail may still wait for its picture after the recomposition.
    const std::array<Hue, 3> after{Hue::Blue, Hue::Red, Hue::Green};
    std::array<Hue, 3> seen{};
    EXPECT_TRUE(wait_until([&] {
        seen = rail_order(session, idle_window, thumbs);
        return seen[0] == after[0] && seen[1] == after[1];
    })) << "the idle window never showed the new order\n" << session.log(idle);
    EXPECT_TRUE(wait_until([&] { return (seen = rail_order(session, idle_window, thumbs)) == after; }));
    EXPECT_EQ(seen, after);
    EXPECT_TRUE(wait_until([&] { return rail_order(session, window, thumbs) == after; }));
}

}  // namespace
}  // namespace pdf_viewer::app::testing
