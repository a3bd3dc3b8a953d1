#include "engine/pdfium_render.h"

#include <cmath>
#include <cstring>

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

std::optional<Picture> render_page_rgba(const PdfiumDocument& document, int index,
                                        PageSize page_size, std::uint32_t width) {
    auto page = PdfiumPage::load(document, index);
    if (!page) return std::nullopt;
    double height_px = std::round(static_cast<double>(width) * page_size.height / page_size.width);
    if (!(height_px >= 1) || height_px > 1'000'000 || width < 1) return std::nullopt;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height_px);

    return document.library().with_lock([&](const PdfiumApi& api) -> std::optional<Picture> {
        pdfium::FPDF_BITMAP bitmap = api.FPDFBitmap_CreateEx(w, h, pdfium::kBitmapBgra, nullptr, 0);
        if (bitmap == nullptr) return std::nullopt;
        api.FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFFUL);
        // Byte-order reversal makes PDFium write R, G, B, A, which is our layout.
        api.FPDF_RenderPageBitmap(bitmap, page->handle(), 0, 0, w, h, 0,
                                  pdfium::kRenderAnnotations | pdfium::kRenderReverseByteOrder);
        const auto* buffer = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap));
        int stride = api.FPDFBitmap_GetStride(bitmap);
        std::optional<Picture> picture;
        std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
        if (buffer != nullptr && stride >= static_cast<int>(row_bytes)) {
            picture.emplace();
            picture->width = static_cast<std::uint32_t>(w);
            picture->height = static_cast<std::uint32_t>(h);
            picture->rgba.resize(row_bytes * static_cast<std::size_t>(h));
            if (static_cast<std::size_t>(stride) == row_bytes) {
                std::memcpy(picture->rgba.data(), buffer, picture->rgba.size());
            } else {
                for (int row = 0; row < h; ++row)
                    std::memcpy(picture->rgba.data() + row_bytes * row,
                                buffer + static_cast<std::size_t>(stride) * row, row_bytes);
            }
        }
        api.FPDFBitmap_Destroy(bitmap);
        return picture;
    });
}

}  // namespace pdf_viewer::engine
