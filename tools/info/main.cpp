// pdf-viewer-info: opens a PDF through the real worker and prints what the
// viewer would learn about it as JSON; optionally renders a page, prints a
// page's text layer or finds a query on every page.

#include <string.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "engine/blocking_client.h"
#include "engine/find_matches.h"
#include "engine/render_width.h"
#include "engine/worker_ids.h"
#include "tools/info/info_json.h"
#include "tools/info/info_options.h"
#include "tools/info/png_file.h"

namespace {

using namespace pdf_viewer;
using namespace pdf_viewer::engine;
using nlohmann::json;

// Every wait on the worker, including the open, gives up after this long and becomes a "timed out"
// error.
constexpr auto kWait = std::chrono::seconds(120);
// Undrained pictures are bounded to 32 MiB; a page at 1224 px is about 8 MiB.
// Two in flight keep the worker busy without the oldest being dropped.
constexpr std::size_t kRendersInFlight = 2;

int fail_with(const std::string& message) {
    std::cerr << message << '\n';
    return 1;
}

// Accepts both the picture and the failure for the slot, so wait_for returns on either and the
// caller tells them apart afterwards.
bool answers_render(const WorkerResult& result, std::uint32_t slot) {
    if (const auto* picture = std::get_if<result::PagePicture>(&result)) return picture->slot == slot;
    if (const auto* failed = std::get_if<result::RenderFailed>(&result)) return failed->slot == slot;
    return false;
}

bool answers_text(const WorkerResult& result, std::uint32_t slot) {
    if (const auto* text = std::get_if<result::PageText>(&result)) return text->slot == slot;
    if (const auto* failed = std::get_if<result::TextFailed>(&result)) return failed->slot == slot;
    return false;
}

// slot is 0-based; the messages add one so they name the page as the user typed it.
base::Result<SharedPicture> render_page(BlockingClient& worker, RasterDocId document, std::uint32_t slot,
                                        std::uint32_t width) {
    TRY_STATUS(worker.client().submit(request::RenderPage{document, slot, width}));
    auto result = worker.wait_for([&](const WorkerResult& r) { return answers_render(r, slot); }, kWait);
    if (!result) return base::fail(base::ErrorKind::Failed, "timed out rendering page {}", slot + 1);
    if (auto* picture = std::get_if<result::PagePicture>(&*result)) return picture->picture;
    // Only a RenderFailed can reach here, because answers_render accepted no other alternative.
    const auto& failed = std::get<result::RenderFailed>(*result);
    return base::fail(base::ErrorKind::Failed, "page {} did not render{}{}", slot + 1,
                      failed.message.empty() ? "" : ": ", failed.message);
}

base::Result<SharedTextLayer> page_text(BlockingClient& worker, RasterDocId document, std::uint32_t slot) {
    TRY_STATUS(worker.client().submit(request::ExtractText{document, slot}));
    auto result = worker.wait_for([&](const WorkerResult& r) { return answers_text(r, slot); }, kWait);
    if (!result) return base::fail(base::ErrorKind::Failed, "timed out reading the text of page {}", slot + 1);
    if (auto* text = std::get_if<result::PageText>(&*result)) return text->text;
    return base::fail(base::ErrorKind::Failed, "{}", std::get<result::TextFailed>(*result).message);
}

// Renders every page, keeping the worker busy, and reports the time.
base::Result<json> render_all(BlockingClient& worker, RasterDocId document, std::size_t pages,
                              std::uint32_t width) {
    // Keeps up to kRendersInFlight requests submitted and refills that window before each wait.
    // With 5 pages it submits slots 0 and 1, then one more slot after each answer, until five
    // answers have arrived.
    auto start = std::chrono::steady_clock::now();
    std::size_t next = 0;
    std::size_t done = 0;
    std::size_t failed = 0;
    std::uint64_t bytes = 0;
    std::deque<std::uint32_t> in_flight;
    while (done < pages) {
        while (next < pages && in_flight.size() < kRendersInFlight) {
            auto slot = static_cast<std::uint32_t>(next++);
            TRY_STATUS(worker.client().submit(request::RenderPage{document, slot, width}));
            in_flight.push_back(slot);
        }
        // Waits on any large result rather than a particular slot, since answers may come in any
        // order; each one counts toward done.
        auto result = worker.wait_for([](const WorkerResult& r) { return is_large_result(r); }, kWait);
        if (!result) return base::fail(base::ErrorKind::Failed, "timed out rendering");
        if (auto* picture = std::get_if<result::PagePicture>(&*result)) {
            bytes += picture->picture->rgba.size();
            // Removing the answered slot frees room in the window, so the refill loop can submit
            // the next page.
            std::erase(in_flight, picture->slot);
        } else if (auto* render_failed = std::get_if<result::RenderFailed>(&*result)) {
            ++failed;
            std::erase(in_flight, render_failed->slot);
        }
        ++done;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The width is reported as normalise_render_width gives it, not as requested. ms_per_page
    // falls back to 0 when the document has no pages.
    return json{{"pages", pages}, {"width", normalise_render_width(width)}, {"failed", failed},
                {"bytes", bytes}, {"ms", ms},
                {"ms_per_page", pages ? ms / static_cast<double>(pages) : 0.0}};
}

// The first line of standard input, without its line end.
base::Secret read_password() {
    std::string line;
    std::getline(std::cin, line);
    // Drops the carriage return left by a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    base::Secret password{line};
    // Grows the string to its whole capacity so the wipe below also clears any bytes past the
    // current length before the buffer is freed.
    line.resize(line.capacity());
    explicit_bzero(line.data(), line.size());
    return password;
}

base::Result<json> run(const tools::InfoOptions& options) {
    BlockingClient worker;
    std::optional<base::Secret> password;
    if (options.password_stdin) password = read_password();
    // The password is used only for opening and is moved into that call.
    auto answer = worker.open(options.path, kWait, std::move(password));
    if (!answer) return base::fail(base::ErrorKind::Failed, "timed out opening {}", options.path);
    if (auto* failed = std::get_if<result::OpenFailed>(&*answer))
        return base::fail(base::ErrorKind::Failed, "{}", failed->message);
    const auto& opened = std::get<result::Opened>(*answer);
    const OpenResult& open = opened.open;
    RasterDocId document = opened.document();
    std::size_t pages = open.display.pages.size();
    bool native = open.backend == Backend::Native;

    // Pages are 1-based here. The range check runs before the backend check, so an out-of-range
    // page is reported as such even on the fallback reader.
    auto check_page = [&](std::uint32_t page) -> base::Status {
        if (page < 1 || page > pages)
            return base::fail(base::ErrorKind::Failed, "page {} is out of range (1..{})", page, pages);
        if (!native)
            return base::fail(base::ErrorKind::Unsupported, "the fallback reader has no page pictures or text boxes");
        return {};
    };

    // Rendering every page skips check_page and needs only the native backend.
    if (options.render && options.render_all) {
        if (!native) return base::fail(base::ErrorKind::Unsupported, "the fallback reader has no page pictures");
        return render_all(worker, document, pages, options.width);
    }
    if (options.render) {
        TRY_STATUS(check_page(options.render_page));
        auto picture = TRY(render_page(worker, document, options.render_page - 1, options.width));
        TRY_STATUS(tools::write_png(*options.out, *picture));
        return json{{"page", options.render_page}, {"width", picture->width},
                    {"height", picture->height}, {"out", *options.out}};
    }
    if (options.text_page) {
        TRY_STATUS(check_page(*options.text_page));
        auto layer = TRY(page_text(worker, document, *options.text_page - 1));
        return tools::json_from_text_layer(*layer);
    }
    if (options.find) {
        // For the fallback reader, the page texts come from the open result. With the native
        // backend they are replaced by each page's text layer, fetched one page at a time, and any
        // failing page aborts the search.
        std::vector<std::string> texts = open.page_texts;
        if (native) {
            texts.clear();
            for (std::uint32_t slot = 0; slot < pages; ++slot)
                texts.push_back(TRY(page_text(worker, document, slot))->text);
        }
        FindOptions find;
        find.whole_word = options.whole_word ? WholeWord::Yes : WholeWord::No;
        find.case_sensitive = options.case_sensitive ? CaseSensitive::Yes : CaseSensitive::No;
        return tools::json_from_matches(find_in_pages(texts, *options.find, find));
    }
    // With nothing else requested, the output is the document's metadata.
    return tools::json_from_open_result(open);
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program name.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto options = pdf_viewer::tools::parse_info_options(arguments);
    if (!options) {
        std::cerr << "pdf-viewer-info: " << options.error().message << '\n' << pdf_viewer::tools::kInfoUsage;
        // Usage errors exit with 2; errors from run exit with 1 through fail_with.
        return 2;
    }
    if (options->help) {
        std::cout << pdf_viewer::tools::kInfoUsage;
        return 0;
    }
    auto output = run(*options);
    if (!output) return fail_with(output.error().message);
    std::cout << output->dump() << '\n';
    return 0;
}
