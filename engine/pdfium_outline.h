#pragma once
// Reading the bookmark tree. Thread: worker only.

#include <vector>

#include "engine/outline_entry.h"
#include "engine/pdfium_document.h"

namespace pdf_viewer::engine {

// Visits the bookmarks parents-first in outline order, each at most once (a
// tree whose links loop back is cut at the repeat), skipping untitled and
// blank-titled ones, and stops after kMaxOutlineEntries entries. A bookmark
// whose destination cannot be resolved points to page 1.
std::vector<OutlineEntry> read_outline(const PdfiumDocument& document);

}  // namespace pdf_viewer::engine
