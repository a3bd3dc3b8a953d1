#pragma once
// Adding each page's marks to a PDF PDFium wrote, as one incremental update:
// per marked page a content stream after the page's own (which is wrapped in
// q/Q, so a graphics state it leaves behind does not move the marks) and the
// fonts and opacity states it names. Pages without marks are not touched,
// and nothing the pages share is copied. Thread: any.

#include <cstddef>
#include <vector>

#include "engine/mark_content.h"
#include "engine/pdf_syntax.h"

namespace pdf_viewer::engine {

struct PageDrawing {
    std::size_t page = 0;  // 0-based
    std::vector<DrawOp> ops;
    std::vector<std::vector<TextRun>> texts;  // the fitted runs of each TextOp, in order
};

// Appends the update to `file`'s bytes; `fonts` must have been told every
// run. Errors: the font subsetting's, and "the written PDF ..." when `file`
// is not as PDFium writes it.
base::Status add_marks(PdfFile& file, const std::vector<PageDrawing>& pages, SaveFonts& fonts);

// The visible box and rotation of a page dictionary, inherited values
// included.
base::Result<PageFrame> page_frame(const PdfFile& file, const PdfValue& page);

}  // namespace pdf_viewer::engine
