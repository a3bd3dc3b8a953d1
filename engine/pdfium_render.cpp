/*
 * Rasterises one page into a Picture. The height is derived from the requested width and the
 * page's displayed aspect ratio. The pixel buffer is allocated as white, and PDFium draws into it
 * under the library lock through a bitmap that borrows that buffer.
 */
#include "engine/pdfium_render.h"

#include <cmath>

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

std::optional<Picture> render_page_rgba(const PdfiumDocument& document, int index,
                                        PageSize page_size, std::uint32_t width) {
    auto page = PdfiumPage::load(document, index);
    if (!page) return std::nullopt;
    // Example: a width of 800 for a 612 × 792 page gives round(800 × 792 / 612) = round(1035.3) =
    // 1035 rows.
    double height_px = std::round(static_cast<double>(width) * page_size.height / page_size.width);
    // The negated comparison also rejects NaN, which a 0 × 0 page size produces; a zero width with
    // a positive height gives infinity, which the upper bound rejects.
    if (!(height_px >= 1) || height_px > 1'000'000 || width < 1) return std::nullopt;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height_px);

    // PDFium draws straight into the picture's buffer, which starts as opaque
    // white paper; byte-order reversal makes it write R, G, B, A, our layout.
    Picture picture;
    picture.width = static_cast<std::uint32_t>(w);
    picture.height = static_cast<std::uint32_t>(h);
    picture.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xFF);
    bool drawn = document.library().with_lock([&](const PdfiumApi& api) {
        // The stride is w * 4 because Picture rows carry no padding.
        pdfium::FPDF_BITMAP bitmap =
            api.FPDFBitmap_CreateEx(w, h, pdfium::kBitmapBgra, picture.rgba.data(), w * 4);
        if (bitmap == nullptr) return false;
        api.FPDF_RenderPageBitmap(bitmap, page->handle(), 0, 0, w, h, 0,
                                  pdfium::kRenderAnnotations | pdfium::kRenderReverseByteOrder);
        api.FPDFBitmap_Destroy(bitmap);
        return true;
    });
    if (!drawn) return std::nullopt;
    return picture;
}

}  // namespace pdf_viewer::engine
