#pragma once
// The reader used when PDFium is missing or cannot parse a file: poppler-cpp
// checks encryption, counts pages and extracts each page's plain text, which
// is then laid out as text pages (headings, subheadings, paragraphs).
//
// Thread: worker only (poppler documents are not shared between threads).

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display_document.h"
#include "engine/fallback_layout.h"
#include "engine/fallback_text_budget.h"
#include "engine/open_error.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// Files with more pages than this are refused.
inline constexpr int kMaxFallbackPages = 2048;
// Bounds on extracted text: the whole document, and one page.
inline constexpr std::size_t kMaxFallbackTextBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxFallbackPageTextBytes = std::size_t{1} << 20;

// Messages of the fallback path, shown to the user as they are.
inline constexpr std::string_view kEncryptedMessage = "encrypted PDFs require the native PDF backend";
inline constexpr std::string_view kInvalidUtf8Message = "pdf text extraction returned invalid UTF-8";
inline constexpr std::string_view kNoPagesMessage = "the PDF has no pages";
// "pdf text extraction failed: {error}" and
// "the PDF has more than the {limit}-page open limit" are formatted where raised.

struct FallbackDocument {
    DisplayDocument display;             // text pages, 612 x 792 points each
    int page_count = 0;                  // pages of the PDF (1..kMaxFallbackPages)
    std::vector<std::string> page_texts; // extracted UTF-8 text, one per PDF page
};

// Reads `bytes` (a whole PDF file; borrowed for the duration of the call) and
// lays out its text. `title` becomes the display document's title: the
// caller passes the file stem, or the display name when the path has no stem.
// The fallback reads no metadata and no outline. Errors carry the user-facing
// messages above and their kind (Encrypted for an encrypted file,
// TooManyPages, TooLarge for text over the bounds, Unreadable for anything
// poppler cannot read); nothing on hostile input aborts, and text is bounded
// to 16 MiB.
std::expected<FallbackDocument, OpenError> read_fallback(std::span<const std::byte> bytes,
                                                         std::string title);

}  // namespace pdf_viewer::engine
