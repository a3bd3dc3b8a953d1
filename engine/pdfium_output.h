#pragma once
// The PDF a save writes, built with PDFium: pages copied from the raster
// document's sources, review marks added to them as page objects (paths and
// text in the standard Helvetica or in embedded, subset TrueType fonts), and
// the result written to a file. Thread: worker only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/mark_drawing.h"
#include "engine/pdfium_document.h"
#include "engine/text_runs.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

class PdfiumOutput {
  public:
    // An empty document. Errors: "creating the output document: {error}".
    static base::Result<std::unique_ptr<PdfiumOutput>> create(const PdfiumLibrary& library);
    ~PdfiumOutput();
    PdfiumOutput(const PdfiumOutput&) = delete;
    PdfiumOutput& operator=(const PdfiumOutput&) = delete;

    // Copies pages `indices` of `source` to the output, the first at `at`.
    // Errors: "copying page {at + 1} into the output: {error}".
    base::Status copy_pages(const PdfiumDocument& source, const std::vector<int>& indices, int at);

    // Loads the fonts the texts of `ops` need, once: Helvetica as the
    // standard font, every other font subset to the characters set in it.
    base::Status prepare_fonts(const std::vector<const TextOp*>& texts);

    // Adds `ops` to page `index` in order and rewrites the page's content.
    // Errors: "opening page {n} to flatten: {error}", the op's own
    // "{what}: {error}", "writing the content of page {n}: {error}".
    base::Status draw_page(int index, const std::vector<DrawOp>& ops);

    // Writes the document to `path`. Errors: "saving flattened PDF to {path}: {error}".
    base::Status save_to(const std::filesystem::path& path) const;

  private:
    explicit PdfiumOutput(std::unique_ptr<PdfiumDocument> document) : m_document(std::move(document)) {}

    std::unique_ptr<PdfiumDocument> m_document;
    // Loaded fonts by RunFont; null until prepare_fonts needs them. Closed
    // before the document.
    std::array<pdfium::FPDF_FONT, 5> m_fonts{};
};

}  // namespace pdf_viewer::engine
