#pragma once
// Rasterising one page. Thread: worker only.

#include <cstdint>
#include <optional>

#include "engine/pdfium_document.h"
#include "engine/picture.h"

namespace pdf_viewer::engine {

// Renders page `index` at `width` pixels, the height following the page's
// displayed aspect ratio (`page_size`), with annotations drawn on a white
// background. nullopt when PDFium fails or the bitmap comes out empty.
std::optional<Picture> render_page_rgba(const PdfiumDocument& document, int index,
                                        PageSize page_size, std::uint32_t width);

}  // namespace pdf_viewer::engine
