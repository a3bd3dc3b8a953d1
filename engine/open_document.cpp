/*
 * Opens a file for viewing: reads it within kOpenLimitBytes, tries PDFium when a native backend
 * exists, and otherwise, or on any native failure other than a password refusal, reads it with the
 * text-only fallback. load_native turns PDFium's document into a RasterSource with one ListedPage
 * per page through read_pages. open_document then moves that source into a RasterDocument and
 * fills the OpenResult with metadata, protection, the page list, a display document and the
 * outline, all read from its first source.
 */
#include "engine/open_document.h"

#include <algorithm>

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
    // A stem that is not valid UTF-8 becomes empty, which callers read as no stem.
    return is_valid_utf8(stem) ? stem : std::string();
}

using Expected = std::expected<OpenedDocument, OpenError>;

// The file could not be read, or is over the size limit.
OpenError open_error_from_read(base::Error error) {
    // Refused is how the size limit is reported; every other read failure becomes Unreadable.
    auto kind = error.kind == base::ErrorKind::Refused ? OpenErrorKind::TooLarge : OpenErrorKind::Unreadable;
    return OpenError{kind, std::move(error.message)};
}

// Every page of the document, with pages whose size PDFium cannot read
// listed as unreadable under the nearest readable page's size (the earlier
// one first). nullopt when no page is readable or a readable page has an
// unsupported size.
std::optional<std::vector<ListedPage>> read_pages(const PdfiumDocument& document, int count) {
    std::vector<std::optional<PageSize>> sizes;
    sizes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto size = document.page_size(i);
        // One readable page with an unsupported size rejects the whole document, while unreadable
        // sizes are only recorded as gaps.
        if (size && !valid_page_size(size->width, size->height)) return std::nullopt;
        sizes.push_back(size ? std::optional(*size) : std::nullopt);
    }
    auto first = std::find_if(sizes.begin(), sizes.end(), [](const auto& size) { return size.has_value(); });
    if (first == sizes.end()) return std::nullopt;

    std::vector<ListedPage> pages;
    pages.reserve(sizes.size());
    // stand_in starts at the first readable size, so leading unreadable pages borrow it; after
    // that each unreadable page takes the last readable size before it. For sizes none, A, none, B
    // the pages get A, A, A, B, with the first and third marked unreadable.
    PageSize stand_in = **first;
    for (const auto& size : sizes) {
        if (size) stand_in = *size;
        pages.push_back(ListedPage{size.value_or(stand_in), !size.has_value()});
    }
    return pages;
}

// What PDFium made of the file: its pages, or a refusal for want of the
// right password, or neither (the caller then tries the fallback).
struct NativeAttempt {
    std::optional<RasterSource> source;
    bool password_refused = false;
};

// Parses the bytes with PDFium and reads every page size.
NativeAttempt load_native(const PdfiumLibrary& library, std::vector<std::uint8_t> bytes,
                          const base::Secret* password) {
    auto load_start = ProfileClock::now();
    auto document = PdfiumDocument::load(library, std::move(bytes), password);
    profile("  pdfium load", load_start);
    // Only a Refused load counts as a password refusal; any other load failure returns an empty
    // attempt, which sends the open to the fallback.
    if (!document) return {std::nullopt, document.error().kind == base::ErrorKind::Refused};

    int count = (*document)->page_count();
    // A page count outside 1 to kMaxOpenPages also goes to the fallback rather than failing.
    if (count < 1 || count > kMaxOpenPages) return {};
    auto sizes_start = ProfileClock::now();
    auto pages = read_pages(**document, count);
    if (!pages) return {};
    if (profiling_enabled())
        profile_line(fmt::format("[pdf-profile]   page_size loop ({} pages): {:.1f}ms", count,
                                 elapsed_ms(sizes_start)));
    RasterSource source;
    source.pages = std::move(*pages);
    source.document = std::move(*document);
    return {std::move(source)};
}

Expected open_fallback(const std::filesystem::path& path, std::string display_name) {
    // The file is read again because open_document may already have moved its bytes into PDFium.
    auto bytes = read_bounded(path, kOpenLimitBytes);
    if (!bytes) return std::unexpected(open_error_from_read(std::move(bytes.error())));
    std::string stem = file_stem_of(path);
    // read_fallback's errors are returned through TRY; the file stem names the document when it
    // has one, else the display name.
    auto fallback = TRY(read_fallback(std::as_bytes(std::span(*bytes)),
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
    // Empty, dot and dot-dot names, and names that are not UTF-8, all display as Document.
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "Document";
    return name;
}

std::string choose_title(const std::string& title, const std::filesystem::path& path) {
    if (!base::is_blank(title)) return title;
    std::string stem = file_stem_of(path);
    return stem.empty() ? display_name_of(path) : stem;
}

Expected open_document(const std::filesystem::path& path, const base::Secret* password) {
    auto read_start = ProfileClock::now();
    auto bytes = read_bounded(path, kOpenLimitBytes);
    if (!bytes) return std::unexpected(open_error_from_read(std::move(bytes.error())));
    profile("read file", read_start);
    std::string display_name = display_name_of(path);

    const PdfiumLibrary* library = native_backend();
    std::optional<RasterSource> source;
    if (library != nullptr) {
        auto open_start = ProfileClock::now();
        NativeAttempt attempt = load_native(*library, std::move(*bytes), password);
        profile("Rasterizer::open (pdfium parse + page sizes)", open_start);
        // Only the password can open it: the fallback reads no encrypted files.
        if (attempt.password_refused)
            return std::unexpected(OpenError{OpenErrorKind::NeedsPassword,
                                             std::string(password ? kWrongPassword : kPasswordNeeded)});
        // A null source here means PDFium could not use the file for some reason other than the
        // password, and the fallback below takes over.
        source = std::move(attempt.source);
    }
    // Without a native backend the source stays empty too, so such builds always use the fallback.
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
    if (auto permissions = document.user_permissions())
        result.protection = source_protection_from(*permissions, password != nullptr && !password->empty());
    profile("metadata", metadata_start);

    // The source moves into the RasterDocument, so later reads go through opened.raster, whose
    // first source is the opened file.
    opened.raster = std::make_unique<RasterDocument>(std::move(*source));
    auto pages_start = ProfileClock::now();
    // page_list is copied before it is handed, with the chosen title and the author, to
    // display_document_from_pages.
    result.page_list = opened.raster->sources().front().pages;
    result.display = display_document_from_pages(choose_title(title, path), std::move(author),
                                                 result.page_list);
    profile("Document::blank_pages", pages_start);

    auto outline_start = ProfileClock::now();
    result.outline = read_outline(*opened.raster->sources().front().document);
    profile("outline (bookmarks)", outline_start);
    return opened;
}

}  // namespace pdf_viewer::engine
