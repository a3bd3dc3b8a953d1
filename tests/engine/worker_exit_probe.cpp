// Opens and renders a PDF through the worker, then leaves main while the
// worker is still rendering. The exit handler registered first runs last,
// after the worker's own shutdown, and reports what is left of it: the
// threads of the process and whether PDFium is still held.
//
//   worker_exit_probe   (prints "threads at exit: N" and "pdfium released: yes|no")

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/blocking_client.h"
#include "engine/pdfium_library.h"
#include "tests/engine/pdf_builder.h"

namespace {

using namespace pdf_viewer::engine;
using namespace std::chrono_literals;

int thread_count() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

void report_at_exit() {
    std::printf("threads at exit: %d\n", thread_count());
    std::printf("pdfium released: %s\n", native_backend() == nullptr ? "yes" : "no");
    std::fflush(stdout);
}

// Pages full of small text, slow enough to render that the process leaves
// main while one is still being drawn.
testing::PdfRecipe busy_pages() {
    testing::PdfRecipe recipe;
    recipe.pages.assign(6, testing::BuilderPage{});
    const std::string line = "The keeper climbed the iron stair and set the great wick alight.";
    for (auto& page : recipe.pages)
        for (int row = 0; row < 120; ++row) page.lines.push_back({20, 780.0 - row * 6.4, 5, line});
    return recipe;
}

}  // namespace

int main() {
    std::atexit(report_at_exit);
    auto path = testing::write_pdf("exit-probe.pdf", busy_pages());
    BlockingClient worker;
    auto opened = worker.open(path, 20s);
    if (!opened || !std::holds_alternative<result::Opened>(*opened)) return 2;
    RasterDocId document = std::get<result::Opened>(*opened).document();
    if (!worker.client().submit(request::RenderPage{document, 0, 600})) return 3;
    if (!worker.wait_for([](const WorkerResult& r) { return is_large_result(r); }, 20s)) return 4;
    for (std::uint32_t slot = 0; slot < 6; ++slot)
        if (!worker.client().submit(request::RenderPage{document, slot, 4096})) return 5;
    std::this_thread::sleep_for(5ms);
    return 0;
}
