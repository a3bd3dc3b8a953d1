/*
 * Turns a page's PDFium text into a TextLayer. Under the library lock it lists each character with
 * its code point, its loose box in page space and its generated flag. Outside the lock, it drops
 * invented breaks and appends the remaining characters as UTF-8, recording each character's byte
 * offset.
 */
#include "engine/pdfium_text.h"

#include <algorithm>

#include "engine/invented_breaks.h"
#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

TextLayer extract_text_layer(const PdfiumDocument& document, int index) {
    auto page = PdfiumPage::load(document, index);
    if (!page) return {};
    PageFrame frame = page->frame();
    std::vector<ListedChar> listed = document.library().with_lock([&](const PdfiumApi& api) {
        std::vector<ListedChar> chars;
        pdfium::FPDF_TEXTPAGE text_page = api.FPDFText_LoadPage(page->handle());
        if (text_page == nullptr) return chars;
        // FPDFText_CountChars returns -1 on failure, and the clamp makes the loop run zero times.
        int count = std::max(api.FPDFText_CountChars(text_page), 0);
        for (int i = 0; i < count; ++i) {
            // Once the list holds the limit and another index remains, even one that would be
            // skipped, the whole list is dropped and the layer comes out empty.
            if (chars.size() >= kMaxTextLayerChars) {
                chars.clear();
                break;
            }
            unsigned int code_point = api.FPDFText_GetUnicode(text_page, i);
            if (code_point == 0 || !is_scalar_value(code_point)) continue;
            ListedChar c;
            pdfium::FS_RECTF box{};
            if (api.FPDFText_GetLooseCharBox(text_page, i, &box)) {
                Rect rect = page_rect_from_user(frame, {box.left, box.top}, {box.right, box.bottom});
                c.ch.x = rect.x;
                c.ch.y = rect.y;
                c.ch.width = rect.width;
                c.ch.height = rect.height;
            }
            c.ch.code_point = code_point;
            // FPDFText_IsGenerated returns 1 for generated characters and -1 on error, so only 1
            // counts.
            c.generated = api.FPDFText_IsGenerated(text_page, i) == 1;
            chars.push_back(c);
        }
        api.FPDFText_ClosePage(text_page);
        return chars;
    });
    TextLayer layer;
    for (ListedChar& c : drop_invented_breaks(std::move(listed))) {
        // This is the character's byte offset in layer.text, taken before its UTF-8 bytes are
        // appended.
        c.ch.offset = layer.text.size();
        append_utf8(layer.text, static_cast<char32_t>(c.ch.code_point));
        layer.chars.push_back(c.ch);
    }
    return layer;
}

}  // namespace pdf_viewer::engine
