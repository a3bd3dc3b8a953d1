/*
 * Ties PDFium document and page handles to C++ ownership. load parses bytes that the object then
 * keeps, adopt wraps a handle PDFium built in memory, and the destructors close each handle
 * through the library. Every PDFium call here goes through the library's call or with_lock. Calls
 * whose results must be read together, such as a load and its error code or a size query and the
 * copy that follows it, share one with_lock step. Pages take the library from their document, so
 * both borrow the same binding.
 */
#include "engine/pdfium_document.h"

#include <span>

#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

base::Result<std::unique_ptr<PdfiumDocument>> PdfiumDocument::load(const PdfiumLibrary& library,
                                                                   std::vector<std::uint8_t> bytes,
                                                                   const base::Secret* password) {
    // The load and the last-error read form one locked step, so no other call
    // can overwrite the error in between.
    struct Loaded {
        pdfium::FPDF_DOCUMENT handle;
        unsigned long error;
    };
    Loaded loaded = library.with_lock([&](const PdfiumApi& api) {
        auto* handle = api.FPDF_LoadMemDocument64(bytes.data(), bytes.size(), password ? password->c_str() : nullptr);
        // The error code is read only on failure; a loaded document carries 0.
        return Loaded{handle, handle ? 0UL : api.FPDF_GetLastError()};
    });
    if (loaded.handle == nullptr) {
        if (loaded.error == pdfium::kErrorPassword)
            return base::fail(base::ErrorKind::Refused, "the PDF needs a password");
        return base::fail(base::ErrorKind::Corrupt, "PDFium could not parse the file (error {})",
                          loaded.error);
    }
    // Moving the vector keeps its heap buffer, so the pointer PDFium was given at load still
    // points at the bytes the document now owns.
    return std::unique_ptr<PdfiumDocument>(
        new PdfiumDocument(library, loaded.handle, std::move(bytes)));
}

std::unique_ptr<PdfiumDocument> PdfiumDocument::adopt(const PdfiumLibrary& library,
                                                      pdfium::FPDF_DOCUMENT handle) {
    return std::unique_ptr<PdfiumDocument>(new PdfiumDocument(library, handle, {}));
}

// m_bytes is destroyed after this body runs, so the buffer is still there while PDFium closes the
// document.
PdfiumDocument::~PdfiumDocument() { m_library->call<&PdfiumApi::FPDF_CloseDocument>(m_handle); }

int PdfiumDocument::page_count() const {
    return m_library->call<&PdfiumApi::FPDF_GetPageCount>(m_handle);
}

base::Result<PageSize> PdfiumDocument::page_size(int index) const {
    pdfium::FS_SIZEF size{};
    // The message counts pages from one: index 0 reads as page 1.
    if (!m_library->call<&PdfiumApi::FPDF_GetPageSizeByIndexF>(m_handle, index, &size))
        return base::fail(base::ErrorKind::Corrupt, "reading the size of page {}", index + 1);
    return PageSize{static_cast<double>(size.width), static_cast<double>(size.height)};
}

std::optional<std::uint32_t> PdfiumDocument::user_permissions() const {
    return m_library->with_lock([&](const PdfiumApi& api) -> std::optional<std::uint32_t> {
        // A negative revision means PDFium has no security handler for the document, so there are
        // no user permissions to report.
        if (api.FPDF_GetSecurityHandlerRevision(m_handle) < 0) return std::nullopt;
        return static_cast<std::uint32_t>(api.FPDF_GetDocUserPermissions(m_handle));
    });
}

std::string PdfiumDocument::meta_text(const char* key) const {
    // Bounded: metadata texts beyond 64 KiB are not worth keeping.
    constexpr unsigned long kMaxBytes = 65536;
    return m_library->with_lock([&](const PdfiumApi& api) {
        // With no buffer, PDFium returns the byte size including the two-byte UTF-16 terminator; a
        // two-character title needs 6.
        unsigned long needed = api.FPDF_GetMetaText(m_handle, key, nullptr, 0);
        // A size of 2 or less holds only the terminator, so the entry is treated as empty.
        if (needed <= 2 || needed > kMaxBytes) return std::string();
        std::vector<std::uint8_t> buffer(needed);
        unsigned long written = api.FPDF_GetMetaText(m_handle, key, buffer.data(), needed);
        if (written > needed) return std::string();
        return utf8_from_utf16le(std::span(buffer.data(), written));
    });
}

std::optional<PdfiumPage> PdfiumPage::load(const PdfiumDocument& document, int index) {
    const PdfiumLibrary& library = document.library();
    auto* handle = library.call<&PdfiumApi::FPDF_LoadPage>(document.handle(), index);
    if (handle == nullptr) return std::nullopt;
    return PdfiumPage(library, handle);
}

PdfiumPage::~PdfiumPage() {
    if (m_handle != nullptr) m_library->call<&PdfiumApi::FPDF_ClosePage>(m_handle);
}

PdfiumPage::PdfiumPage(PdfiumPage&& other) noexcept
    : m_library(other.m_library), m_handle(other.m_handle) {
    // The moved-from page is left null so only the new owner closes the handle.
    other.m_handle = nullptr;
}

PageFrame PdfiumPage::frame() const {
    return m_library->with_lock([&](const PdfiumApi& api) {
        PageFrame frame;
        // PDFium reports rotation in quarter turns; the product turns 1 into 90 degrees for the
        // helper.
        frame.quarter_turns = quarter_turns_from_degrees(api.FPDFPage_GetRotation(m_handle) * 90);
        pdfium::FS_RECTF box{};
        if (api.FPDF_GetPageBoundingBox(m_handle, &box)) {
            // PDFium's left, top, right, bottom order is rearranged into left, bottom, right, top.
            frame.box = {box.left, box.bottom, box.right, box.top};
        } else {
            // No readable box: PDFium's displayed size at the origin.
            double width = api.FPDF_GetPageWidthF(m_handle);
            double height = api.FPDF_GetPageHeightF(m_handle);
            // The displayed size has the rotation applied, so odd turns swap it back: a 612 by 792
            // page turned once reports 792 by 612.
            if (frame.quarter_turns % 2 == 1) std::swap(width, height);
            frame.box = {0, 0, width, height};
        }
        return frame;
    });
}

}  // namespace pdf_viewer::engine
