// Renders one page with only the PDFium binding loaded and writes the raw
// RGBA bytes: `pdfium_render_probe FILE PAGE WIDTH OUT`. Exit status 3 when
// the system FreeType is mapped into this process, which would defeat its
// purpose as the FreeType-free reference.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/pdfium_document.h"
#include "engine/pdfium_render.h"
#include "tests/engine/loaded_libraries.h"

int main(int argc, char** argv) {
    using namespace pdf_viewer::engine;
    if (argc != 5) return 2;
    if (pdf_viewer::engine::testing::system_freetype_mapped()) return 3;
    const PdfiumLibrary* library = native_backend();
    if (library == nullptr) return 4;
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    auto document = PdfiumDocument::load(*library, std::move(bytes));
    if (!document) return 5;
    int page = std::stoi(argv[2]);
    auto size = (*document)->page_size(page);
    if (!size) return 6;
    auto picture = render_page_rgba(**document, page, *size, static_cast<std::uint32_t>(std::stoul(argv[3])));
    if (!picture) return 7;
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(picture->rgba.data()), static_cast<std::streamsize>(picture->rgba.size()));
    return pdf_viewer::engine::testing::system_freetype_mapped() ? 3 : 0;
}
