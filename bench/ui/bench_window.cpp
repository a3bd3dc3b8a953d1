// bench_window: figures of the real window under a private Xvfb server that
// the window tests only wait for: the CPU an idle window takes, and how soon
// a highlight dragged in one window, or a page dragged to the top of its
// page rail, shows in a second, idle window on the same room. Prints one
// JSON line per figure; asserts nothing.
//
//   bench_window [--runs N]

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/pdf_app.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/app/coloured_pages.h"
#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"

namespace {

using namespace pdf_viewer;
using namespace std::chrono_literals;
using app::testing::coloured_pages;
using app::testing::Hue;
using app::testing::WindowPicture;
using app::testing::WindowSession;
using Clock = std::chrono::steady_clock;

// Combined with page x values of 60 to 300, this gives the page-unit points that
// letter_window_point turns into window pixels for every probe and drag on the line.
constexpr double kLineMiddle = 84;  // page units: the middle of a 24-point line whose baseline is at 700
// With 100 clock ticks a second, one tick over this span is 0.2 percent of a core, which sets how
// finely the idle figure can be reported.
constexpr auto kIdleSpan = 5s;
// Every poll gives up after this long, and so does the harness's visual wait; a run that times out
// simply contributes no value to its figure.
constexpr auto kDeadline = 60s;

// Pixels of the line's stretch that pass `test`.
template <class Test>
int line_pixels(const WindowPicture& picture, Test test) {
    // The probed stretch runs from x 80 to 280 page units and 6 units either side of the line's
    // middle. The loops below clip it to the picture's width and height, so a smaller capture just
    // yields fewer pixels.
    const kesa_ui::Point from = app::testing::letter_window_point(80, kLineMiddle - 6);
    const kesa_ui::Point to = app::testing::letter_window_point(280, kLineMiddle + 6);
    int count = 0;
    for (int y = int(from.y); y < int(to.y) && y < picture.height; ++y)
        for (int x = int(from.x); x < int(to.x) && x < picture.width; ++x) count += test(picture.at(x, y));
    return count;
}
// Red must exceed 200 and blue must sit more than 50 below red; green is not looked at. For
// example, 0xFFFF00 passes, while white 0xFFFFFF fails because its blue is not below 205.
bool yellow(std::uint32_t c) { return int(c >> 16) > 200 && int(c & 0xff) < int(c >> 16) - 50; }
// All three channels must be below 96, so black glyphs count and white paper does not.
bool dark(std::uint32_t c) { return (c >> 16) < 96 && ((c >> 8) & 0xff) < 96 && (c & 0xff) < 96; }

// The condition is always tried once before the deadline is checked. A condition that is slow
// itself, like the one-second CPU probe, stretches each round well past the 20 ms sleep.
template <class Condition>
bool wait_for(Condition condition) {
    const auto deadline = Clock::now() + kDeadline;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Coordinates are truncated to whole pixels and written as "x y", the form spliced into the
// xdotool mousemove commands.
std::string at(kesa_ui::Point p) { return std::to_string(int(p.x)) + " " + std::to_string(int(p.y)); }

// The vector is taken by value, so sorting leaves the caller's order alone. For an even count this
// returns the upper middle: {1,2,3,4} gives 3. An empty set gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// min and max are written only when there are values, so a figure that failed on every run prints
// runs 0 and median 0.
void print(const std::string& figure, const std::vector<double>& values, const std::string& unit) {
    nlohmann::json line{{"figure", figure}, {"unit", unit}, {"runs", values.size()}, {"median", median(values)}};
    if (!values.empty()) {
        line["min"] = *std::min_element(values.begin(), values.end());
        line["max"] = *std::max_element(values.begin(), values.end());
    }
    std::cout << line.dump() << std::endl;
}

// The share of one core the window takes over kIdleSpan once it has
// stopped drawing (a second without a clock tick of CPU time).
std::optional<double> idle_cpu_share(WindowSession& session, const std::string& pdf) {
    const pid_t viewer = session.start_viewer({pdf});
    if (session.find_window(viewer).empty()) return std::nullopt;
    // Each round samples the ticks across one second and counts as settled only when none were
    // used. Without this step, start-up drawing would be measured as idle cost.
    const bool settled = wait_for([&] {
        const long before = app::testing::cpu_ticks(viewer);
        std::this_thread::sleep_for(1s);
        return app::testing::cpu_ticks(viewer) - before == 0;
    });
    std::optional<double> share;
    if (settled) {
        const long before = app::testing::cpu_ticks(viewer);
        std::this_thread::sleep_for(kIdleSpan);
        // Ticks used divided by ticks available to one core. For example, 5 ticks over 5 s at 100
        // ticks a second gives 0.01, which main prints as 1 percent.
        share = double(app::testing::cpu_ticks(viewer) - before) /
                (std::chrono::duration<double>(kIdleSpan).count() * double(::sysconf(_SC_CLK_TCK)));
    }
    // The viewer is stopped whether or not it settled, so no process outlives its measurement.
    session.stop(viewer);
    return share;
}

// Milliseconds from the release of a highlight drag in one window until a
// second window on the same room shows it.
std::optional<double> highlight_latency(WindowSession& session, const std::string& pdf) {
    // The two viewers open the same file but are given different MORVA_APP_ID values.
    const pid_t idle = session.start_viewer({pdf}, {"MORVA_APP_ID=Ben"});
    const pid_t marking = session.start_viewer({pdf}, {"MORVA_APP_ID=Ada"});
    const std::string idle_window = session.find_window(idle);
    const std::string window = session.find_window(marking);
    std::optional<double> latency;
    if (!idle_window.empty() && !window.empty()) {
        // Placing the windows side by side at x 1300 and x 0 keeps either one from covering the
        // other, so each capture shows its own window.
        session.xdotool("windowmove --sync " + idle_window + " 1300 0");
        session.xdotool("windowmove --sync " + window + " 0 0");
        auto shows_text = [&](const std::string& w) {
            auto picture = session.capture(w);
            return picture && line_pixels(*picture, dark) > 100;
        };
        // Both windows must show more than 100 dark pixels on the line before the drag starts, so
        // the measurement does not begin against a blank page.
        if (wait_for([&] { return shows_text(idle_window) && shows_text(window); })) {
            std::this_thread::sleep_for(1s);  // the page's text arrives after its picture
            const kesa_ui::Point start = app::testing::letter_window_point(60, kLineMiddle);
            const kesa_ui::Point end = app::testing::letter_window_point(300, kLineMiddle + 2);
            // The window is focused first so that the key and the mouse events that follow reach
            // it.
            session.xdotool("windowfocus --sync " + window);
            session.xdotool("key --window " + window + " 2");
            // The drag runs from x 60 to 300 page units and ends 2 units lower. It moves in six
            // equal steps, at t = 1/6 through 1, while button 1 stays down.
            session.xdotool("mousemove --window " + window + " " + at(start) + " mousedown 1");
            for (int i = 1; i <= 6; ++i) {
                const double t = i / 6.0;
                session.xdotool("mousemove --window " + window + " " +
                                at({start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t}));
            }
            session.xdotool("mouseup 1");
            // The clock starts only after mouseup returns, so the time spent dragging is not part
            // of the latency.
            const auto released = Clock::now();
            // More than 300 yellow pixels on the idle window's line counts as the highlight being
            // shown there. Each poll adds a capture plus up to 20 ms of sleep to the measured
            // time.
            if (wait_for([&] {
                    auto picture = session.capture(idle_window);
                    return picture && line_pixels(*picture, yellow) > 300;
                }))
                latency = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        }
    }
    session.stop(marking);
    session.stop(idle);
    return latency;
}

// Where the rail lays out its thumbnails in a 1280 × 800 window on `pdf`, as the window does.
std::vector<kesa_ui::Rect> thumbnail_rects(const std::filesystem::path& pdf) {
    // The app runs in process at the same 1280 × 800 size and light theme, with an in-memory
    // record set. The result of wait_for_visuals is discarded, so the rectangles are read even if
    // that wait ran out.
    auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(), std::make_unique<app::PdfApp>(), 1280, 800,
                                                         kesa_ui::Theme::light());
    harness.with_records(persist::RecordSet::in_memory());
    auto& viewer = static_cast<app::PdfApp&>(harness.root());
    viewer.start_open(pdf.string());
    (void)harness.wait_for_visuals(kDeadline);
    return viewer.rail().thumb_rects();
}

std::vector<Hue> rail_order(const WindowSession& session, const std::string& window,
                            const std::vector<kesa_ui::Rect>& thumbs) {
    // Every slot starts as Hue::Other, so a failed capture returns an order that never equals a
    // real colour sequence.
    std::vector<Hue> order(thumbs.size(), Hue::Other);
    if (auto picture = session.capture(window))
        for (std::size_t i = 0; i < thumbs.size(); ++i) order[i] = hue_at(*picture, thumbs[i].centre());
    return order;
}

// Milliseconds from the release of a drag that moves the third page to the
// top of one window's rail until a second window shows the first two slots
// in the new order.
std::optional<double> rail_latency(WindowSession& session) {
    // overwrite_existing keeps copy_file from throwing when the target name already exists.
    const std::filesystem::path pdf = session.dir() / "pages.pdf";
    std::filesystem::copy_file(engine::testing::write_pdf("bench_rail.pdf", coloured_pages()), pdf,
                               std::filesystem::copy_options::overwrite_existing);
    const std::vector<kesa_ui::Rect> thumbs = thumbnail_rects(pdf);
    // With any thumbnail count other than three, the drag targets below do not exist, so the
    // figure is skipped before any viewer starts.
    if (thumbs.size() != 3) return std::nullopt;
    const pid_t idle = session.start_viewer({pdf.string()}, {"MORVA_APP_ID=Ben"});
    const pid_t dragging = session.start_viewer({pdf.string()}, {"MORVA_APP_ID=Ada"});
    const std::string idle_window = session.find_window(idle);
    const std::string window = session.find_window(dragging);
    std::optional<double> latency;
    // This is the rail order both windows must show before the drag, which is the order
    // coloured_pages is expected to draw.
    const std::vector<Hue> before{Hue::Red, Hue::Green, Hue::Blue};
    if (!idle_window.empty() && !window.empty()) {
        session.xdotool("windowmove --sync " + idle_window + " 1300 0");
        session.xdotool("windowmove --sync " + window + " 0 0");
        if (wait_for([&] {
                return rail_order(session, idle_window, thumbs) == before &&
                       rail_order(session, window, thumbs) == before;
            })) {
            const kesa_ui::Point grab = thumbs[2].centre();
            // The drop point keeps the grab's x and sits 30 percent of the first thumbnail's
            // height above that thumbnail's centre. For example, a centre at y 150 with height 100
            // puts the drop at y 120.
            const kesa_ui::Point drop{grab.x, thumbs[0].centre().y - thumbs[0].height() * 0.3};
            session.xdotool("windowfocus --sync " + window);
            session.xdotool("mousemove --window " + window + " " + at(grab) + " mousedown 1");
            for (int i = 1; i <= 8; ++i)
                session.xdotool("mousemove --window " + window + " " + at({grab.x, grab.y + (drop.y - grab.y) * i / 8.0}));
            session.xdotool("mouseup 1");
            const auto released = Clock::now();
            if (wait_for([&] {
                    const auto seen = rail_order(session, idle_window, thumbs);
                    // Only the first two slots are checked: Blue followed by Red means the third
                    // page now leads.
                    return seen[0] == Hue::Blue && seen[1] == Hue::Red;
                }))
                latency = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        }
    }
    session.stop(dragging);
    session.stop(idle);
    return latency;
}

}  // namespace

int main(int argc, char** argv) {
    // --runs reads the argument after it. A non-number parses as 0 and is raised to 1. A --runs
    // given as the last argument is ignored because the loop needs a following value.
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));

    std::vector<double> idle, highlight, rail;
    for (int run = 0; run < runs; ++run) {
        // Each run gets its own session. If the session reports a skip reason, one "skipped" line
        // is printed and the program exits with 0 before printing any figure.
        WindowSession session;
        if (session.skip_reason()) {
            std::cout << nlohmann::json{{"skipped", *session.skip_reason()}}.dump() << std::endl;
            return 0;
        }
        engine::testing::PdfRecipe recipe;
        // The single line sits at x 72 with its baseline at 700 and a size of 24, which is the
        // line that kLineMiddle and the pixel probes aim at.
        recipe.pages[0].lines = {{72, 700, 24, "The keeper climbed the iron stair"}};
        const std::string pdf = (session.dir() / "review.pdf").string();
        std::filesystem::copy_file(engine::testing::write_pdf("bench_window.pdf", recipe), pdf,
                                   std::filesystem::copy_options::overwrite_existing);
        // The share is scaled to percent. A figure that returned nothing leaves that run out, so a
        // printed runs count can be lower than --runs.
        if (auto share = idle_cpu_share(session, pdf)) idle.push_back(*share * 100);
        if (auto ms = highlight_latency(session, pdf)) highlight.push_back(*ms);
        if (auto ms = rail_latency(session)) rail.push_back(*ms);
    }
    print("idle_window_cpu", idle, "percent of one core");
    print("highlight_in_second_window", highlight, "ms after release");
    print("rail_order_in_second_window", rail, "ms after release");
    return 0;
}
