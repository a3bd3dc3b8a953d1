#pragma once
// A PDFium document that owns its bytes (PDFium reads from the buffer for the
// document's whole life) and a scoped page. Thread: worker only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/page_geometry.h"
#include "engine/pdfium_api.h"
#include "engine/pdfium_library.h"
#include "platform/base/result.h"
#include "platform/base/secret.h"

namespace pdf_viewer::engine {

class PdfiumDocument {
public:
    // Parses `bytes`, with `password` (UTF-8) when one is given; PDFium
    // itself tries its Latin-1 form on files of the older encryption
    // revisions, which store that. Fails with Refused when PDFium asks for a
    // password (none given, or a wrong one) and Corrupt for any other load error.
    static base::Result<std::unique_ptr<PdfiumDocument>> load(const PdfiumLibrary& library,
                                                              std::vector<std::uint8_t> bytes,
                                                              const base::Secret* password = nullptr);

    // Wraps a document PDFium created in memory (no backing bytes).
    static std::unique_ptr<PdfiumDocument> adopt(const PdfiumLibrary& library,
                                                 pdfium::FPDF_DOCUMENT handle);

    ~PdfiumDocument();
    PdfiumDocument(const PdfiumDocument&) = delete;
    PdfiumDocument& operator=(const PdfiumDocument&) = delete;

    int page_count() const;

    // The displayed size of page `index` (crop box, rotation applied), read
    // without loading the page. Fails when PDFium cannot say.
    base::Result<PageSize> page_size(int index) const;

    // The document information entry `key` ("Title", "Author", ...) as
    // UTF-8; empty when missing or unreadable.
    std::string meta_text(const char* key) const;
    // The permission bits (the file's /P) a reader without the owner
    // password has; none for a file that is not encrypted.
    std::optional<std::uint32_t> user_permissions() const;

    const PdfiumLibrary& library() const { return *m_library; }
    pdfium::FPDF_DOCUMENT handle() const { return m_handle; }

private:
    PdfiumDocument(const PdfiumLibrary& library, pdfium::FPDF_DOCUMENT handle,
                   std::vector<std::uint8_t> bytes)
        : m_library(&library), m_handle(handle), m_bytes(std::move(bytes)) {}

    const PdfiumLibrary* m_library;  // borrowed: the process-wide binding is never freed
    pdfium::FPDF_DOCUMENT m_handle;
    std::vector<std::uint8_t> m_bytes;  // must outlive m_handle
};

class PdfiumPage {
public:
    // Loads page `index`; nullopt when PDFium cannot.
    static std::optional<PdfiumPage> load(const PdfiumDocument& document, int index);

    ~PdfiumPage();
    PdfiumPage(PdfiumPage&& other) noexcept;
    PdfiumPage& operator=(PdfiumPage&&) = delete;
    PdfiumPage(const PdfiumPage&) = delete;

    // The page's visible box and rotation, for converting between page space
    // and user space.
    PageFrame frame() const;

    pdfium::FPDF_PAGE handle() const { return m_handle; }
    const PdfiumLibrary& library() const { return *m_library; }

private:
    PdfiumPage(const PdfiumLibrary& library, pdfium::FPDF_PAGE handle)
        : m_library(&library), m_handle(handle) {}

    const PdfiumLibrary* m_library;  // borrowed: never freed
    pdfium::FPDF_PAGE m_handle;
};

}  // namespace pdf_viewer::engine
