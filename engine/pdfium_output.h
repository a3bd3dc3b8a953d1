#pragma once
// The PDF a save writes, as far as PDFium builds it: the pages copied from
// the raster document's sources (pages copied in one call share what they
// share in their source), written to memory. The marks are added to it
// afterwards (marks_update). Thread: worker only.

#include <memory>
#include <string>
#include <vector>

#include "engine/pdfium_document.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

class PdfiumOutput {
  public:
    // An empty document. Errors: "creating the output document: {error}".
    static base::Result<std::unique_ptr<PdfiumOutput>> create(const PdfiumLibrary& library);

    // Copies pages `indices` of `source` to the output, the first at `at`.
    // Errors: "copying page {at + 1} into the output: {error}".
    base::Status copy_pages(const PdfiumDocument& source, const std::vector<int>& indices, int at);

    // The whole document as a PDF file. Errors: "writing the flattened PDF: {error}".
    base::Result<std::string> bytes() const;

  private:
    explicit PdfiumOutput(std::unique_ptr<PdfiumDocument> document) : m_document(std::move(document)) {}

    std::unique_ptr<PdfiumDocument> m_document;
};

// Widths of text in the standard Helvetica fonts, as PDFium sets them.
class PdfiumHelvetica {
  public:
    // Errors: "measuring text: {error}".
    static base::Result<std::unique_ptr<PdfiumHelvetica>> create(const PdfiumLibrary& library);
    ~PdfiumHelvetica();
    PdfiumHelvetica(const PdfiumHelvetica&) = delete;
    PdfiumHelvetica& operator=(const PdfiumHelvetica&) = delete;

    // How far `text` reaches right of its origin at `size` points.
    double width(std::u32string_view text, bool bold, double size) const;

  private:
    explicit PdfiumHelvetica(std::unique_ptr<PdfiumDocument> scratch) : m_scratch(std::move(scratch)) {}

    std::unique_ptr<PdfiumDocument> m_scratch;  // never saved: holds the two fonts
    pdfium::FPDF_FONT m_regular = nullptr;
    pdfium::FPDF_FONT m_bold = nullptr;
};

}  // namespace pdf_viewer::engine
