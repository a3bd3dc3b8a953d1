#include "engine/open_document.h"

#include <fmt/format.h>

#include "engine/display_document.h"
#include "engine/fallback_reader.h"
#include "engine/pdf_profile.h"
#include "engine/pdfium_document.h"
#include "engine/pdfium_outline.h"
#include "engine/read_bounded.h"
#include "engine/render_width.h"
#include "engine/text_encoding.h"
#include "platform/base/text.h"

namespace pdf_viewer::engine {

namespace {

std::string file_stem_of(const std::filesystem::path& path) {
    std::string stem = path.stem().string();
    return is_valid_utf8(stem) ? stem : std::string();
}

// Parses the bytes with PDFium and reads every page size. Any failure ends
// the attempt; the caller then tries the fallback.
std::optional<RasterSource> load_native(const PdfiumLibrary& library, std::vector<std::uint8_t> bytes) {
    auto load_start = ProfileClock::now();
    auto document = PdfiumDocument::load(library, std::move(bytes));
    profile("  pdfium load", load_start);
    if (!document) return std::nullopt;

    int count = (*document)->page_count();
    if (count < 1 || count > kMaxOpenPages) return std::nullopt;
    auto sizes_start = ProfileClock::now();
    RasterSource source;
    source.page_sizes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto size = (*document)->page_size(i);
        if (!size || !valid_page_size(size->width, size->height)) return std::nullopt;
        source.page_sizes.push_back(*size);
    }
    if (profiling_enabled())
        profile_line(fmt::format("[pdf-profile]   page_size loop ({} pages): {:.1f}ms", count,
                                 elapsed_ms(sizes_start)));
    source.document = std::move(*document);
    return source;
}

base::Result<OpenedDocument> open_fallback(const std::filesystem::path& path, std::string display_name) {
    auto bytes = TRY(read_bounded(path, kOpenLimitBytes));
    std::string stem = file_stem_of(path);
    auto fallback = TRY(read_fallback(std::as_bytes(std::span(bytes)),
                                      stem.empty() ? display_name : stem));
    OpenedDocument opened;
    opened.result.backend = Backend::Fallback;
    opened.result.display_name = std::move(display_name);
    opened.result.display = std::move(fallback.display);
    opened.result.page_texts = std::move(fallback.page_texts);
    return opened;
}

}  // namespace

std::string display_name_of(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "Document";
    return name;
}

std::string choose_title(const std::string& title, const std::filesystem::path& path) {
    if (!base::is_blank(title)) return title;
    std::string stem = file_stem_of(path);
    return stem.empty() ? display_name_of(path) : stem;
}

base::Result<OpenedDocument> open_document(const std::filesystem::path& path) {
    auto read_start = ProfileClock::now();
    auto bytes = TRY(read_bounded(path, kOpenLimitBytes));
    profile("read file", read_start);
    std::string display_name = display_name_of(path);

    const PdfiumLibrary* library = native_backend();
    std::optional<RasterSource> source;
    if (library != nullptr) {
        auto open_start = ProfileClock::now();
        source = load_native(*library, std::move(bytes));
        profile("Rasterizer::open (pdfium parse + page sizes)", open_start);
    }
    if (!source) return open_fallback(path, std::move(display_name));

    OpenedDocument opened;
    OpenResult& result = opened.result;
    result.backend = Backend::Native;
    result.display_name = std::move(display_name);

    auto metadata_start = ProfileClock::now();
    const PdfiumDocument& document = *source->document;
    std::string title = document.meta_text("Title");
    std::string author = document.meta_text("Author");
    result.subject = document.meta_text("Subject");
    profile("metadata", metadata_start);

    opened.raster = std::make_unique<RasterDocument>(std::move(*source));
    auto pages_start = ProfileClock::now();
    for (const auto& size : opened.raster->page_list()) result.page_list.push_back(*size);
    result.display = display_document_from_sizes(choose_title(title, path), std::move(author),
                                                 result.page_list);
    profile("Document::blank_pages", pages_start);

    auto outline_start = ProfileClock::now();
    result.outline = read_outline(*opened.raster->sources().front().document);
    profile("outline (bookmarks)", outline_start);
    return opened;
}

}  // namespace pdf_viewer::engine
