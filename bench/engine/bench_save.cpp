// bench_save: the annotated save and the page import through the PDF worker,
// printed as JSON lines.
//
//   bench_save [--corpus DIR] [--runs N]
//
// save: a 260-page document carrying 1,000 marks (highlights, ink, notes
// with their comments in Latin, Greek and Japanese, drawn and typed
// signatures), from submitting Save until Save published, the flushes of
// the publish included. Goal: under 250 ms.
// import: a 100-page PDF, from submitting Import until Import ready, its
// bytes stored in a room file's blob store. Goal: under 300 ms.
//
// Both run on documents built from the test recipe (text pages), and, when
// the corpus is there, on pages of its GeoTopo thesis repeated with qpdf.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/blocking_client.h"
#include "engine/pdfium_library.h"
#include "platform/store/open_room.h"
#include "tests/engine/corpus_dir.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace {

using namespace pdf_viewer;
using namespace pdf_viewer::engine;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Upper bound passed to every open and wait_for call on the worker: opening, save, publish and
// import.
constexpr auto kWait = std::chrono::seconds(300);
// The 400/700/950/975 split in thousand_marks adds up to exactly 1,000 marks. Changing kMarks
// alone changes only how many signatures are typed.
constexpr std::size_t kSavePages = 260, kMarks = 1000, kImportPages = 100;

// Fractional milliseconds on the steady clock, so changes to the system clock do not skew a run.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's list alone. With an even count it
// returns the upper of the two middle values: {3,1,4,2} sorts to {1,2,3,4} and yields 3. Every
// caller passes at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A shared temporary subdirectory for generated and saved files. create_directories does nothing
// when it already exists, so every caller can simply call this.
fs::path scratch() {
    auto dir = fs::temp_directory_path() / "pv-bench-save";
    fs::create_directories(dir);
    return dir;
}

// Writes the same sentence on 40 rows of each page, at x 72, with y stepping down by 16 from 740
// to 116. The page count in the file name keeps the 260-page and 100-page documents apart.
fs::path recipe_document(std::size_t pages) {
    testing::PdfRecipe recipe;
    recipe.pages.assign(pages, testing::BuilderPage{});
    const std::string line = "The keeper climbed the iron stair and set the great wick alight.";
    for (auto& page : recipe.pages)
        for (int row = 0; row < 40; ++row) page.lines.push_back({72, 740.0 - row * 16, 11, line});
    return testing::write_pdf(fmt::format("bench-recipe-{}.pdf", pages), recipe);
}

// `pages` pages of the corpus file, repeated from its start, made with qpdf.
std::optional<fs::path> corpus_document(const fs::path& source, std::size_t pages, std::size_t source_pages) {
    // Builds one qpdf page range per pass, taking at most source_pages each time. For 260 pages
    // from a 117-page source, left goes 260 → 143 → 26 → 0, giving three ranges: 1-117, 1-117,
    // 1-26.
    std::string selection;
    for (std::size_t left = pages; left > 0; left -= std::min(left, source_pages))
        selection += fmt::format(" '{}' 1-{}", source.string(), std::min(left, source_pages));
    const fs::path out = scratch() / fmt::format("geotopo-{}.pdf", pages);
    const std::string command =
        fmt::format("qpdf --empty --pages{} -- '{}' >/dev/null 2>&1", selection, out.string());
    // qpdf's output is discarded. Any non-zero exit, including a shell that cannot find qpdf,
    // yields nullopt, and main then skips that bench.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return out;
}

// 1,000 marks spread over the pages: 400 highlights, 300 ink strokes, 250
// notes with their comments, 25 drawn and 25 typed signatures.
SaveContent thousand_marks(std::size_t pages) {
    // The index i picks the kind of mark. 0–399 are highlights, 400–699 ink, 700–949 notes with a
    // comment, 950–974 drawn signatures and 975–999 typed ones.
    SaveContent c;
    const char* bodies[] = {"Check the totals", "この数字を確認してください", "Ελέγξτε τα σύνολα"};
    const char* signers[] = {"Ada Lovelace", "Μαρία Παπαδοπούλου", "山田太郎"};
    for (std::size_t i = 0; i < kMarks; ++i) {
        // Pages are 1-based and wrap. With 260 pages, mark 259 lands on page 260 and mark 260
        // lands back on page 1.
        const std::uint64_t page = i % pages + 1;
        // y cycles through seven rows: 60, 150, … 600.
        const double y = 60 + double(i % 7) * 90;
        const std::string id = fmt::format("m{}", i);
        if (i < 400) {
            c.annotations.push_back(
                testing::mark(id, page, document::HighlightGeom{72, y, 300, 14}, document::AnnoColor(i % 5)));
        } else if (i < 700) {
            std::vector<document::Point> points;
            // Twenty points, 12 apart in x from 80 to 308, alternating between y and y + 20 to
            // form a zig-zag.
            for (int k = 0; k < 20; ++k) points.push_back({80.0 + k * 12, y + (k % 2) * 20});
            c.annotations.push_back(
                testing::mark(id, page, document::InkGeom{points}, document::AnnoColor(i % 5)));
        } else if (i < 950) {
            c.annotations.push_back(
                testing::mark(id, page, document::NoteGeom{420, y}, document::AnnoColor(i % 5)));
            // The comment reuses the note's id and gets i as its integer argument. Its body
            // rotates through the Latin, Japanese and Greek texts.
            c.comments.push_back(testing::comment(id, bodies[i % 3], std::int64_t(i)));
        } else if (i < 975) {
            // A drawn signature carries one stroke of three points. The typed ones below, at x
            // 300, pass no strokes.
            c.signatures.push_back(
                testing::signature(id, page, 72, y, signers[i % 3],
                                   std::vector<document::Stroke>{{{0.1, 0.8}, {0.4, 0.1}, {0.9, 0.7}}}));
        } else {
            c.signatures.push_back(testing::signature(id, page, 300, y, signers[i % 3]));
        }
    }
    return c;
}

std::optional<double> one_save(BlockingClient& worker, RasterDocId document, const fs::path& target,
                               const SaveContent& content) {
    // The clock starts before the prepare step, so the figure covers prepare, publish and the
    // publish's flushes.
    auto start = Clock::now();
    SaveTicket ticket;
    auto prepared = testing::save_and_wait(worker, document, target, content, &ticket);
    // Only a SavePrepared result moves on to publishing. Any other result, or no result at all,
    // makes the run count as failed.
    if (!prepared || !std::holds_alternative<result::SavePrepared>(*prepared)) return std::nullopt;
    // PublishSave carries the same ticket object that was handed to save_and_wait. A submit that
    // is refused also counts as a failed run.
    if (!worker.client().submit(request::PublishSave{ticket})) return std::nullopt;
    // Waits for either outcome, so a SaveFailed ends the wait at once rather than holding it until
    // kWait runs out.
    auto published = worker.wait_for(
        [](const WorkerResult& r) {
            return std::holds_alternative<result::SavePublished>(r) ||
                   std::holds_alternative<result::SaveFailed>(r);
        },
        kWait);
    if (!published || !std::holds_alternative<result::SavePublished>(*published)) return std::nullopt;
    return ms_since(start);
}

void bench_save(const std::string& name, const fs::path& pdf, int runs) {
    BlockingClient worker;
    auto opened = worker.open(pdf, kWait);
    if (!opened || !std::holds_alternative<result::Opened>(*opened)) {
        std::cout << json{{"bench", "save"}, {"document", name}, {"error", "open failed"}}.dump() << '\n';
        return;
    }
    const auto& result = std::get<result::Opened>(*opened);
    // Marks are spread over the opened document's own page count, so both the recipe copy and the
    // corpus copy get the same 1,000-mark pattern.
    const SaveContent content = thousand_marks(result.open.page_list.size());
    const fs::path target = scratch() / (name + "-annotated.pdf");
    // The first save is reported alone as first_ms and kept out of the median. Every run writes
    // the same target, so bytes_out is the size left by the last save.
    auto first = one_save(worker, result.document(), target, content);
    std::vector<double> times;
    // Nothing repeats when the first save failed. A failed repeat is just dropped, and the error
    // line is printed only when no timing survives.
    for (int i = 0; i < runs && first; ++i)
        if (auto t = one_save(worker, result.document(), target, content)) times.push_back(*t);
    if (!first || times.empty()) {
        std::cout << json{{"bench", "save"}, {"document", name}, {"error", "save failed"}}.dump() << '\n';
        return;
    }
    json line{{"bench", "save"},
              {"document", name},
              {"pages", result.open.page_list.size()},
              {"marks", kMarks},
              {"first_ms", *first},
              {"median_ms", median(times)},
              {"bytes_in", fs::file_size(pdf)},
              {"bytes_out", fs::file_size(target)},
              {"goal", "median_ms < 250"}};
    // The goal is judged on the median of the repeated runs, never on the first one.
    line["met"] = median(times) < 250;
    std::cout << line.dump() << '\n';
}

std::optional<double> one_import(const fs::path& pdf, const fs::path& room_file, std::size_t* pages) {
    ::setenv("KESA_ROOM_URL", ("sqlite:" + room_file.string()).c_str(), 1);
    auto room = persist::open_room("org.example.bench", "bench");
    BlockingClient worker(blob_access_from(room.blobs));
    auto opened = worker.open(pdf, kWait);
    if (!opened || !std::holds_alternative<result::Opened>(*opened)) return std::nullopt;
    // Each import takes a fresh request id.
    const RequestId id = *next_request_id();
    // The clock starts after the document is open, so only Import to ImportReady is timed.
    auto start = Clock::now();
    if (!worker.client().submit(
            request::Import{{std::get<result::Opened>(*opened).document(), pdf, id, 1, "source-1"}}))
        return std::nullopt;
    auto answer = worker.wait_for(
        [](const WorkerResult& r) {
            return std::holds_alternative<result::ImportReady>(r) ||
                   std::holds_alternative<result::ImportFailed>(r);
        },
        kWait);
    // The time is read as soon as the wait ends. It is returned only if the answer is ImportReady.
    const double ms = ms_since(start);
    if (!answer || !std::holds_alternative<result::ImportReady>(*answer)) return std::nullopt;
    *pages = std::get<result::ImportReady>(*answer).prepared.page_sizes.size();
    return ms;
}

void bench_import(const std::string& name, const fs::path& pdf, int runs) {
    std::vector<double> times;
    std::size_t pages = 0;
    // Runs runs + 1 imports, each on a new room file that is removed both before and after use.
    // The first import is left out of the median.
    for (int i = 0; i < runs + 1; ++i) {
        // A fresh room each time, so the bytes are really stored.
        const fs::path room_file = scratch() / fmt::format("room-{}-{}.sqlite", name, i);
        fs::remove(room_file);
        auto t = one_import(pdf, room_file, &pages);
        fs::remove(room_file);
        // A single failed import abandons the whole bench with one error line, even if earlier
        // runs succeeded.
        if (!t) {
            std::cout << json{{"bench", "import"}, {"document", name}, {"error", "import failed"}}.dump()
                      << '\n';
            return;
        }
        if (i > 0) times.push_back(*t);  // the first warms the file cache
    }
    json line{{"bench", "import"},           {"document", name},           {"pages", pages},
              {"bytes", fs::file_size(pdf)}, {"median_ms", median(times)}, {"goal", "median_ms < 300"}};
    line["met"] = median(times) < 300;
    std::cout << line.dump() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    // Options are read in name/value pairs. A trailing name without a value, or an unknown name,
    // is ignored together with its value.
    fs::path corpus = testing::corpus_dir();
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--corpus")
            corpus = argv[i + 1];
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // Without a native PDFium backend, neither bench can open a document, so the program stops
    // with status 1.
    if (native_backend() == nullptr) {
        std::cerr << "bench_save: PDFium is not installed (run scripts/setup)\n";
        return 1;
    }
    // The recipe benches always run. The corpus benches below need the thesis file to exist.
    bench_save("recipe", recipe_document(kSavePages), runs);
    bench_import("recipe", recipe_document(kImportPages), runs);
    const fs::path geotopo = corpus / "pypdf__009-pdflatex-geotopo__GeoTopo-komprimiert.pdf";
    // A missing corpus prints one skipped line and still exits with status 0.
    if (!fs::exists(geotopo)) {
        std::cout << json{{"bench", "save"},
                          {"skipped", testing::corpus_missing_message(corpus, "the corpus figures")}}
                         .dump()
                  << '\n';
        return 0;
    }
    // 117 is passed as the thesis's page count for the qpdf ranges. If qpdf fails, that bench is
    // skipped without printing anything.
    if (auto big = corpus_document(geotopo, kSavePages, 117)) bench_save("geotopo", *big, runs);
    if (auto hundred = corpus_document(geotopo, kImportPages, 117)) bench_import("geotopo", *hundred, runs);
    return 0;
}
