#pragma once
// Opening a file: a bounded read, a native parse with PDFium when it is
// available (page sizes, metadata, outline), else the text-only fallback.
// Thread: worker only.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/open_error.h"
#include "engine/open_result.h"
#include "engine/raster_document.h"
#include "platform/base/secret.h"

namespace pdf_viewer::engine {

// Opened files may have at most this many pages.
inline constexpr int kMaxOpenPages = 2048;

struct OpenedDocument {
    OpenResult result;
    std::unique_ptr<RasterDocument> raster;  // null for a fallback document
};

// Messages of a file PDFium will not open without its password.
inline constexpr std::string_view kPasswordNeeded = "the PDF needs a password";
inline constexpr std::string_view kWrongPassword = "wrong password";

// Errors carry the message the user sees and its kind: the read_bounded
// messages (Unreadable, or TooLarge for the size limit), NeedsPassword when
// PDFium wants a password (kPasswordNeeded without one, kWrongPassword with a
// wrong one), or the fallback's own ("encrypted PDFs require the native PDF
// backend", ...). Any other failed native attempt is not an error; it leads
// to the fallback. `password` (UTF-8), when given, is not kept.
//
// Natively, a page whose size PDFium cannot read does not cost the document:
// it is listed as unreadable with a stand-in size (see ListedPage). Only a
// file without any readable page, or with a readable page of an unsupported
// size, goes to the fallback.
std::expected<OpenedDocument, OpenError> open_document(const std::filesystem::path& path,
                                                       const base::Secret* password = nullptr);

// The file name of `path`, or "Document" when it has none or it is not UTF-8.
std::string display_name_of(const std::filesystem::path& path);

// The title for a document whose Title metadata is `title`: the metadata when
// it is not blank, else the file stem, else the display name.
std::string choose_title(const std::string& title, const std::filesystem::path& path);

}  // namespace pdf_viewer::engine
