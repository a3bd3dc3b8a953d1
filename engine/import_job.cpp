/*
 * Turns an import file into a PreparedImport. run_import reads the file within the size bound and
 * analyse_import measures it; only then are its bytes put into the blob store and the returned
 * hash recorded. The kind is chosen from the content: bytes that start with the PDF header go
 * through PDFium, and everything else goes through the image decoder, whose error kind is passed
 * on. Because analysis runs before storing, a refused or corrupt file leaves nothing in the store.
 */
#include "engine/import_job.h"

#include <cstring>

#include "engine/image_decode.h"
#include "engine/pdfium_document.h"
#include "engine/read_bounded.h"
#include "engine/render_width.h"

namespace pdf_viewer::engine {

namespace {

constexpr std::string_view kContentKindPdf = "pdf";
constexpr std::string_view kContentKindImage = "image";

base::Error refused_by_store() {
    return {base::ErrorKind::Refused, "the local content store refused the import"};
}

}  // namespace

base::Result<PreparedImport> analyse_import(std::span<const std::uint8_t> bytes,
                                            const PdfiumLibrary& library) {
    PreparedImport prepared;
    // Only a file that starts exactly with "%PDF-" is loaded as a PDF; anything else, including a
    // PDF preceded by other bytes, goes to decode_image.
    if (bytes.size() >= 5 && std::memcmp(bytes.data(), "%PDF-", 5) == 0) {
        auto document = PdfiumDocument::load(library, {bytes.begin(), bytes.end()});
        if (!document) return base::fail(base::ErrorKind::Corrupt, "the file is not a readable PDF");
        int count = (*document)->page_count();
        // The page limit is checked before any page is measured, so an oversized PDF fails without
        // reading each page's size.
        if (count > kMaxImportPages)
            return base::fail(base::ErrorKind::Refused, "the PDF exceeds the {}-page import limit",
                              kMaxImportPages);
        for (int i = 0; i < count; ++i) {
            auto size = (*document)->page_size(i);
            if (!size) return base::fail(base::ErrorKind::Corrupt, "reading PDF page size");
            if (!valid_page_size(size->width, size->height))
                return base::fail(base::ErrorKind::Unsupported, "the PDF has an unsupported page size");
            prepared.page_sizes.push_back(*size);
        }
        // A zero-page document passes both the limit and the loop, so emptiness is checked here.
        if (prepared.page_sizes.empty()) return base::fail(base::ErrorKind::Corrupt, "the PDF has no pages");
        prepared.content_kind = kContentKindPdf;
        return prepared;
    }
    auto picture = decode_image(bytes);
    if (!picture) return base::fail(picture.error().kind, "decoding the image: {}", picture.error().message);
    prepared.content_kind = kContentKindImage;
    prepared.page_sizes.push_back(image_page_size(picture->width, picture->height));
    return prepared;
}

base::Result<PreparedImport> run_import(const std::filesystem::path& path, const PdfiumLibrary& library,
                                        const BlobAccess& blobs) {
    auto bytes = TRY(read_bounded(path, kImportLimitBytes));
    if (bytes.empty()) return base::fail(base::ErrorKind::Corrupt, "the import file is empty");
    auto prepared = TRY(analyse_import(bytes, library));
    // Missing store callbacks are reported the same way as the store refusing the file.
    if (!blobs.put || !blobs.contains) return std::unexpected(refused_by_store());
    auto hash = blobs.put(bytes);
    // A hash is accepted only when the store then reports holding it.
    if (!hash || !blobs.contains(*hash)) return std::unexpected(refused_by_store());
    prepared.content_hash = std::move(*hash);
    return prepared;
}

}  // namespace pdf_viewer::engine
