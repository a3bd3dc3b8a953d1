/*
 * Builds the flat outline list from PDFium's bookmark tree. read_outline walks the tree with an
 * explicit stack and holds the library lock for the whole walk. For each bookmark it visits, it
 * asks bookmark_title for the text and bookmark_page for the target page. Both helpers use the raw
 * entry points that with_lock hands in, because calling call() inside the body would take the same
 * lock again.
 */
#include "engine/pdfium_outline.h"

#include <span>
#include <unordered_set>

#include "engine/text_encoding.h"
#include "platform/base/text.h"

namespace pdf_viewer::engine {

using pdfium::FPDF_BOOKMARK;
using pdfium::PdfiumApi;

namespace {

// Bookmarks with titles beyond this many bytes are read truncated away.
constexpr unsigned long kMaxTitleBytes = 16384;

// FPDFBookmark_GetTitle first reports the title's size in bytes as UTF-16LE, counting its two-byte
// terminator, so a result of 2 or less means an empty title; an empty result, including for
// oversized titles, is later skipped by read_outline as blank.
std::string bookmark_title(const PdfiumApi& api, FPDF_BOOKMARK bookmark) {
    unsigned long needed = api.FPDFBookmark_GetTitle(bookmark, nullptr, 0);
    if (needed <= 2 || needed > kMaxTitleBytes) return {};
    std::vector<std::uint8_t> buffer(needed);
    unsigned long written = api.FPDFBookmark_GetTitle(bookmark, buffer.data(), needed);
    if (written > needed) return {};
    return utf8_from_utf16le(std::span(buffer.data(), written));
}

// 1-based page of the bookmark's destination: its /Dest, else the
// destination of its GoTo action; page 1 when neither resolves.
std::uint32_t bookmark_page(const PdfiumApi& api, pdfium::FPDF_DOCUMENT document,
                            FPDF_BOOKMARK bookmark) {
    pdfium::FPDF_DEST dest = api.FPDFBookmark_GetDest(document, bookmark);
    if (dest == nullptr) {
        if (pdfium::FPDF_ACTION action = api.FPDFBookmark_GetAction(bookmark))
            dest = api.FPDFAction_GetDest(document, action);
    }
    if (dest == nullptr) return 1;
    int index = api.FPDFDest_GetDestPageIndex(document, dest);
    // PDFium returns a 0-based index, or -1 when the destination has no page; index 0 becomes page
    // 1, and -1 falls back to page 1.
    return index < 0 ? 1 : static_cast<std::uint32_t>(index) + 1;
}

}  // namespace

std::vector<OutlineEntry> read_outline(const PdfiumDocument& document) {
    return document.library().with_lock([&](const PdfiumApi& api) {
        std::vector<OutlineEntry> entries;
        std::unordered_set<FPDF_BOOKMARK> visited;
        std::vector<FPDF_BOOKMARK> pending;  // depth-first stack, next sibling below first child
        auto* doc = document.handle();
        if (FPDF_BOOKMARK first = api.FPDFBookmark_GetFirstChild(doc, nullptr)) pending.push_back(first);
        while (!pending.empty() && entries.size() < kMaxOutlineEntries) {
            FPDF_BOOKMARK bookmark = pending.back();
            pending.pop_back();
            // A bookmark reached a second time through a looping link fails the insert and is
            // skipped, which also stops the walk from following its links again.
            if (!visited.insert(bookmark).second) continue;
            // The sibling is pushed before the child so the child is popped next: for A with child
            // A1 and sibling B, the order is A, then A1 and its subtree, then B.
            if (FPDF_BOOKMARK next = api.FPDFBookmark_GetNextSibling(doc, bookmark))
                pending.push_back(next);
            if (FPDF_BOOKMARK child = api.FPDFBookmark_GetFirstChild(doc, bookmark))
                pending.push_back(child);
            std::string title = bookmark_title(api, bookmark);
            if (base::is_blank(title)) continue;
            entries.push_back({std::move(title), bookmark_page(api, doc, bookmark), 0});
        }
        return entries;
    });
}

}  // namespace pdf_viewer::engine
