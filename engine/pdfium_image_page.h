#pragma once
// An imported image as a one-page PDF document, so it can be shown and saved
// like any other source. Thread: worker only.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/pdfium_document.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

struct ImagePageDocument {
    std::unique_ptr<PdfiumDocument> document;
    PageSize size;  // 612 points wide, height from the image's aspect ratio
};

// Decodes the image and places it over the whole of a new page. Errors:
// "decoding the image: {error}", "creating the image page document: {error}",
// "creating the image page: {error}", "placing the image on the page: {error}".
base::Result<ImagePageDocument> image_page_document(const PdfiumLibrary& library,
                                                    std::span<const std::uint8_t> bytes);

}  // namespace pdf_viewer::engine
