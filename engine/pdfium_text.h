#pragma once
// Extracting a page's text layer. Thread: worker only.

#include "engine/pdfium_document.h"
#include "engine/text_layer.h"

namespace pdf_viewer::engine {

// The characters of page `index` with their loose boxes converted to page
// space through the page's rotation and box origin. Characters whose value is
// 0 or not a Unicode scalar value are left out; a character without a box
// keeps its place with a zero box. Spaces and line breaks PDFium invents
// around combining marks are left out (invented_breaks.h). An unreadable page, or one with more than
// kMaxTextLayerChars characters, gives an empty layer.
TextLayer extract_text_layer(const PdfiumDocument& document, int index);

}  // namespace pdf_viewer::engine
