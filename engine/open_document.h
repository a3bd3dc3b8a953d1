#pragma once
// Opening a file: a bounded read, a native parse with PDFium when it is
// available (page sizes, metadata, outline), else the text-only fallback.
// Thread: worker only.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/open_result.h"
#include "engine/raster_document.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// Opened files may have at most this many pages.
inline constexpr int kMaxOpenPages = 2048;

struct OpenedDocument {
    OpenResult result;
    std::unique_ptr<RasterDocument> raster;  // null for a fallback document
};

// Errors carry the message the user sees: the read_bounded messages, or the
// fallback's own ("encrypted PDFs require the native PDF backend", ...). A
// failed native attempt is not an error; it leads to the fallback.
base::Result<OpenedDocument> open_document(const std::filesystem::path& path);

// The file name of `path`, or "Document" when it has none or it is not UTF-8.
std::string display_name_of(const std::filesystem::path& path);

// The title for a document whose Title metadata is `title`: the metadata when
// it is not blank, else the file stem, else the display name.
std::string choose_title(const std::string& title, const std::filesystem::path& path);

}  // namespace pdf_viewer::engine
