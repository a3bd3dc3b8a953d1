// bench_engine: times the PDF engine through its worker and the same work by
// MuPDF's and poppler's command-line tools, printing one JSON line per figure
// with our time, the peers' and the ratios.
//
//   bench_engine [--corpus DIR] [--runs N]
//
// The corpus folder defaults to PV_CORPUS_DIR, else ../shared/corpus beside
// the repository; without it the benchmark says it skipped and exits 0.

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/engine/peer_timing.h"
#include "engine/blocking_client.h"
#include "engine/open_document.h"
#include "engine/pdfium_library.h"
#include "tests/engine/corpus_dir.h"

namespace {

using namespace pdf_viewer;
using namespace pdf_viewer::engine;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = std::chrono::seconds(300);
constexpr std::uint32_t kWidth = 1224;
// Undrained pictures are bounded to 32 MiB; a page at 1224 px is about 8 MiB.
// Two in flight keep the worker busy without the oldest being dropped.
constexpr std::size_t kRendersInFlight = 2;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Opens `path` afresh (so no picture is cached), releasing earlier documents.
std::optional<std::pair<RasterDocId, std::size_t>> open_fresh(BlockingClient& worker,
                                                              const std::filesystem::path& path) {
    auto answer = worker.open(path, kWait);
    if (!answer || !std::holds_alternative<result::Opened>(*answer)) return std::nullopt;
    const auto& opened = std::get<result::Opened>(*answer);
    if (!worker.client().submit(request::KeepDocument{opened.document()})) return std::nullopt;
    return std::make_pair(opened.document(), opened.open.page_list.size());
}

// Renders every page at kWidth through the worker, RGBA in memory. Returns
// milliseconds, or nullopt on a failure.
std::optional<double> render_all_ms(BlockingClient& worker, const std::filesystem::path& path,
                                    std::size_t* pages_out) {
    auto opened = open_fresh(worker, path);
    if (!opened) return std::nullopt;
    auto [document, pages] = *opened;
    *pages_out = pages;
    auto start = Clock::now();
    std::size_t next = 0, done = 0, in_flight = 0;
    while (done < pages) {
        while (next < pages && in_flight < kRendersInFlight) {
            if (!worker.client().submit(request::RenderPage{document, static_cast<std::uint32_t>(next++), kWidth}))
                return std::nullopt;
            ++in_flight;
        }
        auto result = worker.wait_for([](const WorkerResult& r) { return is_large_result(r); }, kWait);
        if (!result || !std::holds_alternative<result::PagePicture>(*result)) return std::nullopt;
        --in_flight;
        ++done;
    }
    return ms_since(start);
}

json ratio(double ours, std::optional<double> peer) {
    if (!peer || *peer <= 0) return nullptr;
    return ours / *peer;
}

void bench_render(BlockingClient& worker, const std::filesystem::path& path, int runs) {
    std::vector<double> times;
    std::size_t pages = 0;
    for (int i = 0; i < runs; ++i) {
        auto ms = render_all_ms(worker, path, &pages);
        if (!ms) {
            std::cout << json{{"bench", "render_all"}, {"file", path.filename()}, {"error", "render failed"}}.dump() << '\n';
            return;
        }
        times.push_back(*ms);
    }
    double ours = bench::median(times);
    auto mutool = bench::median_command_ms(
        "mutool draw -q -w " + std::to_string(kWidth) + " -F pam -o /dev/null " + quoted(path), runs);
    std::string ppm_prefix = "/dev/shm/pv-bench-pdftoppm";
    auto pdftoppm = bench::median_command_ms("pdftoppm -scale-to-x " + std::to_string(kWidth) +
                                                 " -scale-to-y -1 " + quoted(path) + " " + ppm_prefix +
                                                 " && rm -f " + ppm_prefix + "*",
                                             runs);
    json line{{"bench", "render_all"},
              {"file", path.filename()},
              {"pages", pages},
              {"width", kWidth},
              {"ours_ms", ours},
              {"ours_ms_per_page", ours / static_cast<double>(std::max<std::size_t>(pages, 1))},
              {"mutool_ms", mutool ? json(*mutool) : json(nullptr)},
              {"pdftoppm_ms", pdftoppm ? json(*pdftoppm) : json(nullptr)},
              {"ratio_vs_mutool", ratio(ours, mutool)},
              {"ratio_vs_pdftoppm", ratio(ours, pdftoppm)},
              {"goal", "ratio_vs_mutool <= 1 and ratio_vs_pdftoppm <= 0.5"}};
    line["met"] = mutool && pdftoppm && ours <= *mutool && ours * 2 <= *pdftoppm;
    std::cout << line.dump() << '\n';
}

// Time from submitting Open to its answer (all page sizes, metadata and
// outline for an opened file), against `mutool pages` listing every page.
void bench_open(BlockingClient& worker, const std::filesystem::path& path, int runs) {
    std::vector<double> times;
    json outcome;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        auto answer = worker.open(path, kWait);
        times.push_back(ms_since(start));
        if (!answer) {
            std::cout << json{{"bench", "open"}, {"file", path.filename()}, {"error", "no answer"}}.dump() << '\n';
            return;
        }
        if (const auto* opened = std::get_if<result::Opened>(&*answer)) {
            outcome = json{{"opened_pages", opened->open.page_list.size()}};
            if (!worker.client().submit(request::KeepDocument{})) return;
        } else {
            outcome = json{{"open_failed", std::get<result::OpenFailed>(*answer).message}};
        }
    }
    double ours = bench::median(times);
    auto mutool = bench::median_command_ms("mutool pages " + quoted(path), runs);
    json line{{"bench", "open"},
              {"file", path.filename()},
              {"outcome", outcome},
              {"ours_ms", ours},
              {"mutool_pages_ms", mutool ? json(*mutool) : json(nullptr)},
              {"ratio_vs_mutool", ratio(ours, mutool)},
              {"goal", "ours_ms < 150 and ratio_vs_mutool <= 1"}};
    line["met"] = ours < 150 && mutool && ours <= *mutool;
    std::cout << line.dump() << '\n';
}

// The worker-side cost of a cached re-render (the cache lookup a Render page
// job does), and the full round trip through the worker's queues.
void bench_cached_rerender(BlockingClient& worker, const std::filesystem::path& path) {
    auto opened = open_document(path);
    if (!opened || !opened->raster) return;
    RasterDocument& document = *opened->raster;
    if (!document.render(0, kWidth)) return;
    constexpr int kRepeats = 20000;
    auto start = Clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        if (!document.render(0, kWidth)) return;
    }
    double job_us = ms_since(start) * 1000.0 / kRepeats;

    auto fresh = open_fresh(worker, path);
    if (!fresh) return;
    auto render_once = [&] {
        if (!worker.client().submit(request::RenderPage{fresh->first, 0, kWidth})) return false;
        return worker.wait_for([](const WorkerResult& r) { return is_large_result(r); }, kWait).has_value();
    };
    if (!render_once()) return;
    std::vector<double> round_trips;
    for (int i = 0; i < 200; ++i) {
        auto trip = Clock::now();
        if (!render_once()) return;
        round_trips.push_back(ms_since(trip) * 1000.0);
    }
    json line{{"bench", "cached_rerender"},
              {"file", path.filename()},
              {"width", kWidth},
              {"job_us", job_us},
              {"worker_round_trip_median_us", bench::median(round_trips)},
              {"goal", "job_us < 50"}};
    line["met"] = job_us < 50;
    std::cout << line.dump() << '\n';
}

// Builds a derived benchmark file with `mutool merge` into the temp folder.
std::optional<std::filesystem::path> merged_file(const std::string& name, const std::string& inputs) {
    auto out = std::filesystem::temp_directory_path() / name;
    std::string command = "mutool merge -o " + quoted(out) + " " + inputs + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path corpus = testing::corpus_dir();
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--corpus") corpus = argv[i + 1];
        else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (!std::filesystem::is_directory(corpus)) {
        json skipped{{"bench", "engine"},
                     {"skipped", testing::corpus_missing_message(corpus, "this benchmark")}};
        std::cout << skipped.dump() << '\n';
        return 0;
    }
    if (native_backend() == nullptr) {
        std::cerr << "bench_engine: PDFium is not installed (run scripts/setup)\n";
        return 1;
    }
    BlockingClient worker;
    auto geotopo = corpus / "pypdf__009-pdflatex-geotopo__GeoTopo-komprimiert.pdf";
    bench_render(worker, geotopo, runs);
    // A text-only file of more than 100 pages: the 43-page manual three times.
    auto manual = quoted(corpus / "qpdf__qpdf__qtest__qpdf__deterministic-id-in.pdf");
    if (auto text_file = merged_file("pv-bench-manual-x3.pdf", manual + " " + manual + " " + manual))
        bench_render(worker, *text_file, runs);
    else
        std::cout << json{{"bench", "render_all"}, {"error", "mutool merge failed"}}.dump() << '\n';
    // The 2106-page file is over the 2048-page open limit, so its open ends in
    // the refusal; its first 2048 pages measure a full open at the limit.
    auto huge = corpus / "derived__geotopo_x18_2106pages.pdf";
    bench_open(worker, huge, std::max(runs, 5));
    if (auto at_limit = merged_file("pv-bench-geotopo-2048.pdf", quoted(huge) + " 1-2048"))
        bench_open(worker, *at_limit, std::max(runs, 5));
    bench_cached_rerender(worker, geotopo);
    return 0;
}
