/*
 * Builds a one-page PDFium document from image bytes. The image is decoded to RGBA, and an empty
 * document is created that a PdfiumDocument owns from the start. The pixels are then swapped to
 * BGRA, and one locked step creates a page, wraps the pixels in a bitmap, scales an image object
 * to the page and writes the page content. Failures inside that step come back as text, and any
 * non-empty text fails the whole call.
 */
#include "engine/pdfium_image_page.h"

#include "engine/image_decode.h"

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

base::Result<ImagePageDocument> image_page_document(const PdfiumLibrary& library,
                                                    std::span<const std::uint8_t> bytes) {
    auto picture = decode_image(bytes);
    if (!picture) return base::fail(picture.error().kind, "decoding the image: {}", picture.error().message);
    PageSize size = image_page_size(picture->width, picture->height);

    auto* handle = library.call<&PdfiumApi::FPDF_CreateNewDocument>();
    if (handle == nullptr)
        return base::fail(base::ErrorKind::Failed, "creating the image page document: {}", "PDFium refused");
    // Wrapping the handle first means the document is closed on every failure return below.
    ImagePageDocument result{PdfiumDocument::adopt(library, handle), size};

    // PDFium bitmaps are BGRA; ours are RGBA.
    std::vector<std::uint8_t> bgra = std::move(picture->rgba);
    // Bytes 0 and 2 of each pixel are swapped, so R,G,B,A becomes B,G,R,A; a trailing partial
    // pixel is left alone.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);

    std::string failure = library.with_lock([&](const PdfiumApi& api) -> std::string {
        pdfium::FPDF_PAGE page = api.FPDFPage_New(handle, 0, size.width, size.height);
        if (page == nullptr) return "creating the image page: PDFium refused";
        pdfium::FPDF_BITMAP bitmap =
            api.FPDFBitmap_CreateEx(static_cast<int>(picture->width), static_cast<int>(picture->height),
                                    pdfium::kBitmapBgra, bgra.data(), static_cast<int>(picture->width * 4));
        pdfium::FPDF_PAGEOBJECT image = api.FPDFPageObj_NewImageObj(handle);
        std::string error;
        if (bitmap == nullptr || image == nullptr ||
            !api.FPDFImageObj_SetBitmap(nullptr, 0, image, bitmap) ||
            !api.FPDFImageObj_SetMatrix(image, size.width, 0, 0, size.height, 0, 0)) {
            error = "placing the image on the page: PDFium refused the image";
            if (image != nullptr) api.FPDFPageObj_Destroy(image);
        } else {
            api.FPDFPage_InsertObject(page, image);  // the page owns it from here
            if (!api.FPDFPage_GenerateContent(page))
                error = "placing the image on the page: PDFium could not write the page content";
        }
        // The bitmap is destroyed on both paths while bgra, which it points into, is still alive.
        if (bitmap != nullptr) api.FPDFBitmap_Destroy(bitmap);
        api.FPDF_ClosePage(page);
        return error;
    });
    if (!failure.empty()) return base::fail(base::ErrorKind::Failed, "{}", failure);
    return result;
}

}  // namespace pdf_viewer::engine
