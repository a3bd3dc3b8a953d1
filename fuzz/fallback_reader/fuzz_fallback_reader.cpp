// Reads arbitrary bytes as a PDF with the text-fallback reader: it must fail
// with a message or give a bounded document, never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/fallback_reader.h"

using namespace pdf_viewer::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = read_fallback(std::span(reinterpret_cast<const std::byte*>(data), size), "fuzz");
    if (!read) {
        if (read.error().message.empty()) std::abort();
        return 0;
    }
    if (read->page_count < 1 || read->page_count > kMaxFallbackPages) std::abort();
    if (read->page_texts.size() != static_cast<std::size_t>(read->page_count)) std::abort();
    std::size_t bytes = 0;
    for (const std::string& text : read->page_texts) bytes += text.size();
    if (bytes > kMaxFallbackTextBytes) std::abort();
    return 0;
}
