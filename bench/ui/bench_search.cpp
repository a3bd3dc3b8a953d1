// bench_search: the viewer's frames while the search bar searches a 300-page
// text PDF whose page texts have not been read yet. The search asks the
// worker for every page's text and never waits for it; this times each frame
// (update step, layout, draw) from the query being typed until every page is
// read and searched, and says when the first hits showed. Prints one JSON line.
//
//   bench_search [--pages N] [--query TEXT]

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
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"

namespace {

using namespace pdf_viewer;
using Clock = std::chrono::steady_clock;

// Rows of text per page. Each row moves down 12 points from y 740, so the last one sits near y
// 272.
constexpr int kLinesPerPage = 40;

// Returns the word after `name`, or the fallback when it is absent or has no value after it.
std::string option(int argc, char** argv, std::string_view name, std::string fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return argv[i + 1];
    return fallback;
}

// A PDF of `pages` Letter pages, each with 40 lines of 10-point Helvetica.
std::string text_pdf(int pages) {
    // Object numbers are fixed: catalog 1, page tree 2, page p at 3 + 2p, its content at 4 + 2p,
    // and the shared font last at 3 + 2·pages. With 2 pages, the pages are 3 and 5, the contents 4
    // and 6, and the font 7.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    const int font = 3 + 2 * pages;
    for (int p = 0; p < pages; ++p) kids += fmt::format("{} 0 R ", 3 + 2 * p);
    objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages));
    for (int p = 0; p < pages; ++p) {
        // Starts text with font F1 at 10 points and a leading of 12 at (60, 740). Each row uses
        // the ' operator, which moves to the next line before showing the string.
        std::string content = "BT /F1 10 Tf 12 TL 60 740 Td\n";
        for (int l = 0; l < kLinesPerPage; ++l)
            content += fmt::format("(Page {} line {}: the keeper climbed the iron stair and set the wick alight.) '\n",
                                   p + 1, l + 1);
        content += "ET";
        objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R "
                                      "/Resources << /Font << /F1 {} 0 R >> >> >>",
                                      4 + 2 * p, font));
        // /Length is the byte count of the content alone, the exact bytes between "stream\n" and
        // "\nendstream".
        objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    }
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Each object's offset is recorded just before its header is written, and object i + 1 is
    // stored at index i. The xref table then lists them in order after the free entry for object
    // 0.
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const std::size_t xref = out.size();
    // The count is objects + 1 because of object 0. Offsets are zero-padded to ten digits, and
    // startxref points at the "xref" keyword.
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (std::size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
    return out;
}

// Counts the pages, 1 up to page_count, whose text the session cache reports as done.
std::size_t pages_read(const app::PdfApp& app) {
    std::size_t read = 0;
    for (std::uint32_t page = 1; page <= app.page_count(); ++page)
        if (app.session().cache.text_done(page)) ++read;
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one page: a non-number parses as 0 and becomes 1.
    const int pages = std::max(std::atoi(option(argc, argv, "--pages", "300").c_str()), 1);
    const std::string query = option(argc, argv, "--query", "keeper");
    const auto path = std::filesystem::temp_directory_path() / fmt::format("bench_search_{}.pdf", pages);
    std::ofstream(path, std::ios::binary) << text_pdf(pages);

    auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(), std::make_unique<app::PdfApp>(), 1280,
                                                         800, kesa_ui::Theme::light());
    harness.with_records(persist::RecordSet::in_memory());
    auto& app = static_cast<app::PdfApp&>(harness.root());
    app.start_open(path.string());
    if (auto settled = harness.wait_for_visuals(std::chrono::seconds(60)); !settled || !app.document_loaded()) {
        std::cerr << "bench_search: the document did not open\n";
        return 1;
    }
    // Pages already read during opening are reported, showing how much of the document was still
    // unread when the search began.
    const std::size_t read_before = pages_read(app);

    // The clock starts before search_for, so first_hit_ms and all_pages_read_ms include the query
    // call itself.
    const auto start = Clock::now();
    app.search_for(query);
    std::vector<double> ms;
    std::optional<std::size_t> first_hit_frame, pages_read_at_first_hit;
    std::optional<double> first_hit_ms;
    // The 100,000-frame cap ends the loop even if the pages never all get read.
    while (ms.size() < 100000) {
        const auto frame_start = Clock::now();
        harness.render_frame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
        if (!first_hit_frame && !app.search().results.empty()) {
            // The frame number is 1-based: the count of frames rendered up to and including the
            // first one with results.
            first_hit_frame = ms.size();
            pages_read_at_first_hit = pages_read(app);
            first_hit_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        // The loop stops only when every page is read and the app also reports it is no longer
        // busy.
        if (pages_read(app) == app.page_count() && !app.busy()) break;
    }
    const double total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // ms is never empty here, because the loop above renders at least one frame.
    const auto quantile = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    // For scale: the same frame once everything is read, with the hits drawn.
    std::vector<double> steady;
    // Thirty frames after the search ends give a baseline with every hit drawn and nothing left to
    // read.
    for (int i = 0; i < 30; ++i) {
        const auto frame_start = Clock::now();
        harness.render_frame();
        steady.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
    }
    const auto at = [&](double q) { return quantile(ms, q); };
    std::cout << nlohmann::json{{"figure", "frames while searching an unread document"},
                                {"pages", pages},
                                {"pages_read_before", read_before},
                                {"query", query},
                                {"hits", app.search().results.size()},
                                {"frames", ms.size()},
                                {"median_ms", at(0.5)},
                                {"p95_ms", at(0.95)},
                                {"max_ms", quantile(ms, 1.0)},
                                {"steady_median_ms", quantile(steady, 0.5)},
                                {"first_hit_frame", first_hit_frame.value_or(0)},
                                {"first_hit_ms", first_hit_ms.value_or(-1)},
                                {"pages_read_at_first_hit", pages_read_at_first_hit.value_or(0)},
                                {"all_pages_read_ms", total_ms}}
              << "\n";
    // When PV_BENCH_FRAMES is set, every search-frame time goes to stderr with one decimal, in
    // frame order.
    if (std::getenv("PV_BENCH_FRAMES")) {
        for (double m : ms) std::cerr << fmt::format("{:.1f} ", m);
        std::cerr << "\n";
    }
    // The generated PDF is removed only on this path. Early returns leave it in the temporary
    // directory.
    std::filesystem::remove(path);
    return 0;
}
