#include "engine/pdfium_text.h"

#include <algorithm>

#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

TextLayer extract_text_layer(const PdfiumDocument& document, int index) {
    auto page = PdfiumPage::load(document, index);
    if (!page) return {};
    PageFrame frame = page->frame();
    return document.library().with_lock([&](const PdfiumApi& api) {
        TextLayer layer;
        pdfium::FPDF_TEXTPAGE text_page = api.FPDFText_LoadPage(page->handle());
        if (text_page == nullptr) return layer;
        int count = std::max(api.FPDFText_CountChars(text_page), 0);
        for (int i = 0; i < count; ++i) {
            if (layer.chars.size() >= kMaxTextLayerChars) {
                layer = {};
                break;
            }
            unsigned int code_point = api.FPDFText_GetUnicode(text_page, i);
            if (code_point == 0 || !is_scalar_value(code_point)) continue;
            TextChar ch;
            pdfium::FS_RECTF box{};
            if (api.FPDFText_GetLooseCharBox(text_page, i, &box)) {
                Rect rect = page_rect_from_user(frame, {box.left, box.top}, {box.right, box.bottom});
                ch.x = rect.x;
                ch.y = rect.y;
                ch.width = rect.width;
                ch.height = rect.height;
            }
            ch.offset = layer.text.size();
            ch.code_point = code_point;
            append_utf8(layer.text, static_cast<char32_t>(code_point));
            layer.chars.push_back(ch);
        }
        api.FPDFText_ClosePage(text_page);
        return layer;
    });
}

}  // namespace pdf_viewer::engine
