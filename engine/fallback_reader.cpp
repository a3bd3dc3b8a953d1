#include "engine/fallback_reader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <spdlog/spdlog.h>

#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

namespace {

using Kind = OpenErrorKind;
template <class T>
using Expected = std::expected<T, OpenError>;

constexpr std::string_view kExtractionFailedTemplate = "pdf text extraction failed: {}";

std::unexpected<OpenError> fail(Kind kind, std::string message) {
    return std::unexpected(OpenError{kind, std::move(message)});
}

std::unexpected<OpenError> extraction_failed(std::string_view reason) {
    return fail(Kind::Unreadable, fmt::format(fmt::runtime(kExtractionFailedTemplate), reason));
}

// poppler prints its diagnostics to standard error unless told otherwise;
// damaged files produce many, so they go to the debug log instead. The
// handler is process-wide in poppler, hence installed once.
void route_poppler_diagnostics() {
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(
            [](const std::string& message, void*) { spdlog::debug("poppler: {}", message); },
            nullptr);
    });
}

// Extracts the text of every page, bounded in total and per page.
Expected<std::vector<std::string>> extract_page_texts(const poppler::document& document,
                                                      int page_count) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(page_count));
    TextBudget budget(kMaxFallbackTextBytes, kMaxFallbackPageTextBytes);
    for (int index = 0; index < page_count; ++index) {
        std::unique_ptr<poppler::page> page(document.create_page(index));
        if (!page) return extraction_failed(fmt::format("page {} cannot be read", index + 1));
        // poppler hands over a page's text in one piece; the bound is applied
        // to what it returns, before any of it is kept.
        const poppler::byte_array utf8 = page->text().to_utf8();
        if (auto charged = budget.charge(utf8.size()); !charged)
            return fail(Kind::TooLarge, std::move(charged.error().message));
        std::string text;
        text.reserve(utf8.size());
        // NUL characters carry nothing readable and would cut C strings short.
        std::copy_if(utf8.begin(), utf8.end(), std::back_inserter(text), [](char c) { return c != '\0'; });
        if (!is_valid_utf8(text)) return fail(Kind::Unreadable, std::string(kInvalidUtf8Message));
        texts.push_back(std::move(text));
    }
    return texts;
}

Expected<FallbackDocument> read_with_poppler(std::span<const std::byte> bytes, std::string title) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return fail(Kind::TooLarge,
                    fmt::format(fmt::runtime(kExtractionFailedTemplate), "the file is too large"));
    // poppler reads the bytes in place; they outlive `document`.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
        reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    if (!document) return extraction_failed("not a readable PDF document");
    // A file that needs a password loads locked; one with only an owner
    // password loads readable. Both need the native backend.
    if (document->is_locked() || document->is_encrypted())
        return fail(Kind::Encrypted, std::string(kEncryptedMessage));

    const int page_count = document->pages();
    if (page_count < 1) return fail(Kind::Unreadable, std::string(kNoPagesMessage));
    if (page_count > kMaxFallbackPages)
        return fail(Kind::TooManyPages,
                    fmt::format("the PDF has more than the {}-page open limit", kMaxFallbackPages));

    FallbackDocument result;
    result.page_count = page_count;
    result.page_texts = TRY(extract_page_texts(*document, page_count));
    result.display.title = std::move(title);
    result.display.default_page_size = kDefaultPageSize;
    result.display.pages.reserve(result.page_texts.size());
    for (const std::string& text : result.page_texts)
        result.display.pages.push_back(DisplayPage{kDefaultPageSize, layout_fallback_page(text)});
    if (result.display.pages.empty())
        result.display.pages.push_back(DisplayPage{kDefaultPageSize, layout_fallback_page({})});
    return result;
}

}  // namespace

Expected<FallbackDocument> read_fallback(std::span<const std::byte> bytes, std::string title) {
    route_poppler_diagnostics();
    // poppler reports through return values, but its containers may still
    // throw (an allocation on a hostile file); nothing escapes this call.
    try {
        return read_with_poppler(bytes, std::move(title));
    } catch (const std::exception& error) {
        return extraction_failed(error.what());
    }
}

}  // namespace pdf_viewer::engine
