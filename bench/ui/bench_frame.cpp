// bench_frame: times whole frames of the viewer (update step, layout, draw)
// headless at 1280 × 800 on the corpus's 117-page text book at fit width,
// with every visible page's picture cached and 1,000 review marks on the
// visible pages; then frames that each scroll by 90 pixels, and frames that
// each follow a new highlight on the current page (the page's marks are
// repainted, its picture is not scaled again). Prints one JSON line per
// figure: median and 95th percentile in milliseconds.
//
//   bench_frame [--corpus DIR] [--frames N] [--marks N]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/pdf_app.h"
#include "document/apply_action.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"

namespace {

using namespace pdf_viewer;
using Clock = std::chrono::steady_clock;

// The corpus file name of the book that every figure is measured on.
constexpr const char* kBook = "pypdf__009-pdflatex-geotopo__GeoTopo-komprimiert.pdf";
// Pixels panned down before each frame of the scroll figure.
constexpr double kScrollStep = 90;

// --corpus wins, then a non-empty PV_CORPUS_DIR, then a corpus directory found relative to the
// source tree.
std::filesystem::path corpus_dir(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--corpus") return argv[i + 1];
    if (const char* env = std::getenv("PV_CORPUS_DIR"); env && *env) return env;
    return std::filesystem::path(PV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// A present option is clamped up to `least`: "--frames 3" gives 10, and a non-number parses as 0
// and is clamped too. An absent option returns the fallback unchanged.
int int_option(int argc, char** argv, std::string_view name, int fallback, int least) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return std::max(std::atoi(argv[i + 1]), least);
    return fallback;
}

// Highlights, ink strokes and notes spread over the pages from `first` on.
void add_marks(crdt::Document& doc, int marks, std::uint64_t first, std::uint64_t pages) {
    // i % 3 cycles highlight, ink, note. page = first + i % pages, so with pages = 2 the marks
    // alternate between the current page and the next one.
    for (int i = 0; i < marks; ++i) {
        const std::uint64_t page = first + std::uint64_t(i) % pages;
        // x stays within 40–519 and y within 40–739. For example, i = 1 gives an ink mark at (77,
        // 93) on page first + 1.
        const double x = 40 + (i * 37) % 480, y = 40 + (i * 53) % 700;
        document::AnnoGeom geom;
        switch (i % 3) {
        case 0: geom = document::HighlightGeom{x, y, 90, 12}; break;
        case 1: geom = document::InkGeom{{{x, y}, {x + 20, y + 8}, {x + 40, y - 4}, {x + 60, y + 10}}}; break;
        default: geom = document::NoteGeom{x, y};
        }
        document::apply_action(doc, document::AddAnnotation{"bench-" + std::to_string(i), page, geom, "blue", "Bench"});
    }
    // One commit after all the marks, so they reach the shared document as a single change before
    // any timed frame.
    doc.commit();
}

// Sorts the times, then picks index q·n, clamped to the last element. For 300 frames the median is
// element 150 and p95 is element 285.
nlohmann::json figure(const char* name, int marks, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    return {{"figure", name}, {"marks", marks}, {"frames", ms.size()}, {"median_ms", at(0.5)}, {"p95_ms", at(0.95)}};
}

// step() runs before the clock starts, so each time covers render_frame alone, not the scroll or
// the added mark.
template <class Step>
std::vector<double> time_frames(kesa_ui::FrameHarness& harness, int frames, Step&& step) {
    std::vector<double> ms;
    ms.reserve(std::size_t(frames));
    for (int i = 0; i < frames; ++i) {
        step();
        const auto start = Clock::now();
        harness.render_frame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path book = corpus_dir(argc, argv) / kBook;
    if (!std::filesystem::exists(book)) {
        std::cout << nlohmann::json{{"skipped", "the corpus file " + book.string() +
                                                    " is absent; put the corpus there or pass --corpus DIR"}}
                  << "\n";
        return 0;
    }
    auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(), std::make_unique<app::PdfApp>(), 1280,
                                                         800, kesa_ui::Theme::light());
    harness.with_records(persist::RecordSet::in_memory());
    // The cast holds because the harness was built with a PdfApp as its root.
    auto& app = static_cast<app::PdfApp&>(harness.root());
    app.start_open(book.string());
    if (auto settled = harness.wait_for_visuals(std::chrono::seconds(60)); !settled || !app.document_loaded()) {
        std::cerr << "bench_frame: the book did not open\n";
        return 1;
    }
    // Waits for visuals again after fitting the width, so the pictures at the new scale are cached
    // before any frame is timed.
    ui::fit_width(app.view());
    if (!harness.wait_for_visuals(std::chrono::seconds(60))) return 1;
    const int marks = int_option(argc, argv, "--marks", 1000, 0);
    // Passing 2 puts the marks on the current page and the one after it, both visible at fit
    // width.
    add_marks(*harness.state().document(), marks, app.view().current_page, 2);
    // Five untimed frames let the new marks settle before measuring.
    for (int i = 0; i < 5; ++i) harness.render_frame();

    // At least 10 frames per figure, 300 by default. The highlight figure then uses a quarter of
    // them.
    const int frames = int_option(argc, argv, "--frames", 300, 10);
    std::cout << figure("steady frame, pictures cached", marks, time_frames(harness, frames, [] {})) << "\n";
    std::cout << figure("frame scrolled by 90 px", marks, time_frames(harness, frames, [&] {
                            ui::pan_by(app.view(), 0, kScrollStep);
                        }))
              << "\n";
    int added = 0;
    std::cout << figure("frame after a highlight is added", marks, time_frames(harness, frames / 4, [&] {
                            // y runs 60, 76, … 684 over 40 highlights, then repeats. added++ keeps
                            // every id unique.
                            const double y = 60 + (added % 40) * 16;
                            document::apply_action(*harness.state().document(),
                                                   document::AddAnnotation{"bench-added-" + std::to_string(added++),
                                                                           app.view().current_page,
                                                                           document::HighlightGeom{72, y, 200, 12},
                                                                           "yellow", "Bench"});
                            // Each highlight is committed before its frame, so the timed frame has
                            // to repaint that page's marks.
                            harness.state().document()->commit();
                        }))
              << "\n";
    return 0;
}
