// bench_reorder: the viewer's frames when one page of a 2,000-page plan
// moves. Each round moves the page at position 1,000 to the front, as a
// drag in the page rail does, and times the very next frame (the move read
// from the shared document, the plan sent to be composed) and every frame
// until the composed plan is on screen, and how long that took. Prints one
// JSON line.
//
//   bench_reorder [--pages N] [--rounds N]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/pdf_app.h"
#include "bench/ui/text_pdf.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"

namespace {

using namespace pdf_viewer;
using Clock = std::chrono::steady_clock;

int int_option(int argc, char** argv, std::string_view name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return std::max(std::atoi(argv[i + 1]), 1);
    return fallback;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

bool plan_on_screen(const app::PdfApp& app) {
    const auto& session = app.session();
    return !session.pending_composition && session.composed.plan == session.plan_sync.plan;
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = int_option(argc, argv, "--pages", 2000);
    const int rounds = int_option(argc, argv, "--rounds", 20);
    const auto path = std::filesystem::temp_directory_path() / fmt::format("bench_reorder_{}.pdf", pages);
    std::ofstream(path, std::ios::binary) << bench::text_pdf(pages, 4);

    auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(), std::make_unique<app::PdfApp>(), 1280,
                                                         800, kesa_ui::Theme::light());
    harness.with_records(persist::RecordSet::in_memory());
    auto& app = static_cast<app::PdfApp&>(harness.root());
    app.start_open(path.string());
    if (auto settled = harness.wait_for_visuals(std::chrono::seconds(120)); !settled || !app.document_loaded()) {
        std::cerr << "bench_reorder: the document did not open\n";
        return 1;
    }
    const std::size_t moved_from = std::min<std::size_t>(1000, app.composed_plan().size()) - 1;

    std::vector<double> next_frame, frames_until_applied, applied_ms;
    for (int round = 0; round < rounds; ++round) {
        if (!harness.wait_for_visuals(std::chrono::seconds(60))) return 1;
        const std::string id = app.composed_plan().at(moved_from).id;
        const auto start = Clock::now();
        app.dispatch(document::MovePagePlan{id, std::nullopt}, harness.state());
        const auto frame = Clock::now();
        harness.render_frame();
        next_frame.push_back(ms_since(frame));
        while (!plan_on_screen(app) && ms_since(start) < 60000) {
            const auto each = Clock::now();
            harness.render_frame();
            frames_until_applied.push_back(ms_since(each));
        }
        applied_ms.push_back(ms_since(start));
    }
    std::cout << nlohmann::json{{"figure", "frames after moving one page of a large plan"},
                                {"pages", pages},
                                {"rounds", rounds},
                                {"next_frame_median_ms", quantile(next_frame, 0.5)},
                                {"next_frame_max_ms", quantile(next_frame, 1.0)},
                                {"frames_until_applied_median_ms", quantile(frames_until_applied, 0.5)},
                                {"frames_until_applied_max_ms", quantile(frames_until_applied, 1.0)},
                                {"plan_on_screen_median_ms", quantile(applied_ms, 0.5)}}
              << "\n";
    std::filesystem::remove(path);
    return 0;
}
