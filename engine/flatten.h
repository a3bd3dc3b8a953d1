#pragma once
// Writing the annotated copy of a composed document: every page in the order
// of its slots, copied by PDFium, each with the review's marks drawn into its
// content as ordinary paths and text, so that any PDF reader shows them.
// The marks are appended as an incremental update rather than through
// PDFium's content regeneration, which walks the whole document once per
// page and so grows with the square of the page count. Thread: worker only.

#include <filesystem>

#include "engine/raster_document.h"
#include "engine/save_content.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// Writes the document composed of `slots` (pages of the document's sources)
// with the review's marks to `output`. Errors, the first that occurs:
// "page {n} is still awaiting imported content" (an absent slot); "page plan
// references a missing source"; "copying page {n} into the output: {error}"
// (an unreadable page among them); "creating the output document: {error}";
// "writing the flattened PDF: {error}"; "subsetting {font}"; "saving
// flattened PDF to {path}: {error}". Nothing is left at `output` that a
// caller should keep on failure.
base::Status flatten(const RasterDocument& document, const std::vector<std::optional<SlotTarget>>& slots,
                     const SaveContent& content, const std::filesystem::path& output);

}  // namespace pdf_viewer::engine
