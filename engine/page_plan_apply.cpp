/*
 * Maps a page plan onto a RasterDocument: each plan entry becomes a slot naming a source and a
 * 0-based page in it, or an empty slot. Entries from the opened file point into source 0; imported
 * entries fetch their content by hash through BlobAccess and load it once per hash as an extra
 * source, parsed with the opened document's PDFium library. resolve_page_plan builds the slots,
 * and apply_page_plan installs them and returns the resulting page list.
 */
#include "engine/page_plan_apply.h"

#include <spdlog/spdlog.h>

#include "engine/display_document.h"
#include "engine/pdfium_document.h"
#include "engine/pdfium_image_page.h"
#include "engine/render_width.h"
#include "engine/worker_errors.h"

namespace pdf_viewer::engine {

namespace {

// Any imported kind other than this one is loaded as an image page.
constexpr std::string_view kContentKindPdf = "pdf";

// Parses verified bytes as a source: a PDF with the open path's checks, or
// an image page (one unreadable page, without a document, when the image
// does not decode).
std::optional<RasterSource> load_imported_source(const PdfiumLibrary& library,
                                                 const document::ImportedPage& imported,
                                                 std::vector<std::uint8_t> bytes) {
    RasterSource source;
    // The hash is kept on the source so that find_source can reuse it for later entries with the
    // same content.
    source.content_hash = imported.hash;
    if (imported.kind == kContentKindPdf) {
        auto document = PdfiumDocument::load(library, std::move(bytes));
        if (!document) return std::nullopt;
        int count = (*document)->page_count();
        if (count < 1) return std::nullopt;
        for (int i = 0; i < count; ++i) {
            auto size = (*document)->page_size(i);
            // Unlike an opened file, an imported PDF with any unreadable or unsupported page size
            // is refused whole.
            if (!size || !valid_page_size(size->width, size->height)) return std::nullopt;
            source.pages.push_back(ListedPage{*size});
        }
        source.document = std::move(*document);
        return source;
    }
    auto image = image_page_document(library, bytes);
    if (!image) {
        // The bytes are here and verified, so waiting would never end: the
        // page keeps its place and shows as unreadable (an image over the
        // pixel cap, damaged data).
        spdlog::warn("imported image {}: {}", imported.hash, image.error().message);
        // Recorded sizes are in thousandths of a point, so 612000 gives 612 points; an unsupported
        // recorded size falls back to kDefaultPageSize.
        const PageSize recorded{imported.width_milli / 1000.0, imported.height_milli / 1000.0};
        source.pages.push_back(
            ListedPage{valid_page_size(recorded.width, recorded.height) ? recorded : kDefaultPageSize, true});
        return source;
    }
    source.document = std::move(image->document);
    source.pages.push_back(ListedPage{image->size});
    return source;
}

std::optional<std::uint32_t> ensure_source(RasterDocument& document,
                                           const document::ImportedPage& imported,
                                           const BlobAccess& blobs) {
    // A source already loaded for this hash is reused, so repeated imports of the same content are
    // parsed once.
    if (auto loaded = document.find_source(imported.hash)) return loaded;
    if (!blobs.get || !blobs.verify) return std::nullopt;
    auto bytes = blobs.get(imported.hash);
    // Both callbacks are needed, and bytes that fail verification against the hash are never
    // parsed.
    if (!bytes || !blobs.verify(imported.hash, *bytes)) return std::nullopt;
    const RasterSource& opened = document.sources().front();
    // The first source is the opened file, whose PDFium library parses the import too.
    auto source = load_imported_source(opened.document->library(), imported, std::move(*bytes));
    if (!source) return std::nullopt;
    return document.add_source(std::move(*source));
}

}  // namespace

base::Result<std::vector<std::optional<ListedPage>>> apply_page_plan(
    RasterDocument& document, const std::vector<document::PagePlanEntry>& entries,
    const BlobAccess& blobs) {
    // Slots are set only when resolution succeeds; a failure leaves the document's slots as they
    // were.
    document.set_slots(TRY(resolve_page_plan(document, entries, blobs)));
    return document.page_list();
}

base::Result<std::vector<std::optional<SlotTarget>>> resolve_page_plan(
    RasterDocument& document, const std::vector<document::PagePlanEntry>& entries,
    const BlobAccess& blobs) {
    std::size_t opened_pages = document.sources().empty() ? 0 : document.sources().front().pages.size();
    for (const auto& entry : entries) {
        // This check runs over all entries before any import is loaded, so a plan naming a page
        // the opened file lacks fails without adding sources. With three opened pages, a
        // source_page of 0 or 4 fails.
        if (!entry.imported && (entry.source_page < 1 || entry.source_page > opened_pages))
            return base::fail(base::ErrorKind::NotFound, "{}", kPlanNeedsMissingSource);
    }
    std::vector<std::optional<SlotTarget>> slots;
    slots.reserve(entries.size());
    for (const auto& entry : entries) {
        if (!entry.imported) {
            // Plan pages are 1-based and slot pages 0-based; source 0 is the opened file.
            slots.push_back(SlotTarget{0, static_cast<std::uint32_t>(entry.source_page - 1)});
            continue;
        }
        std::optional<SlotTarget> slot;
        if (auto source = ensure_source(document, *entry.imported, blobs)) {
            std::uint64_t page = entry.imported->page;
            // An import that cannot be fetched, verified or loaded, or whose page number is out of
            // range, leaves an empty slot instead of failing the plan.
            if (page >= 1 && page <= document.sources()[*source].pages.size())
                slot = SlotTarget{*source, static_cast<std::uint32_t>(page - 1)};
        }
        slots.push_back(slot);
    }
    return slots;
}

}  // namespace pdf_viewer::engine
