#pragma once
// Importing pages from another PDF or an image: the file is measured and its
// bytes stored in the blob store, so that collaborators can fetch them by
// hash. Thread: worker only.

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/blob_access.h"
#include "engine/pdfium_library.h"
#include "engine/worker_messages.h"

namespace pdf_viewer::engine {

inline constexpr std::uint64_t kImportLimitBytes = 67'108'864;  // 64 MiB
inline constexpr int kMaxImportPages = 512;

// "pdf" with each page's size, or "image" with its one page's size. Errors:
// "the file is not a readable PDF", "the PDF exceeds the 512-page import
// limit", "reading PDF page size", "the PDF has an unsupported page size",
// "the PDF has no pages", "decoding the image: {error}".
base::Result<PreparedImport> analyse_import(std::span<const std::uint8_t> bytes,
                                            const PdfiumLibrary& library);

// Reads (64 MiB bound), analyses with the raster document's PDFium and
// stores the file. Errors add the read_bounded messages, "the import file is
// empty" and "the local content store refused the import"; nothing is stored
// when the file is refused before that.
base::Result<PreparedImport> run_import(const std::filesystem::path& path, const PdfiumLibrary& library,
                                        const BlobAccess& blobs);

}  // namespace pdf_viewer::engine
