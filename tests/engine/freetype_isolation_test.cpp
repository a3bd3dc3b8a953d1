// PDFium carries its own FreeType. In a process that already has the system
// FreeType (this test links Cairo, as the application does), PDFium's glyph
// rendering must still go through its own copy and give the same pixels as
// in a process without the system library.

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <cairo.h>
#include <gtest/gtest.h>

#include "engine/pdfium_document.h"
#include "engine/pdfium_render.h"
#include "tests/engine/loaded_libraries.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

testing::PdfRecipe text_page_recipe() {
    testing::PdfRecipe recipe;
    recipe.pages[0].text = "Hamburgefonstiv 0123456789";
    return recipe;
}

TEST(FreetypeIsolation, RenderingMatchesAProcessWithoutSystemFreetype) {
#ifdef PV_SANITIZER_BUILD
    GTEST_SKIP() << "sanitizer builds load PDFium without DEEPBIND, which the sanitizers refuse";
#endif
    // Make sure Cairo and with it the system FreeType are mapped, with their
    // symbols in the global scope, before PDFium renders anything.
    ASSERT_NE(cairo_version_string(), nullptr);
    ASSERT_NE(dlopen("libfreetype.so.6", RTLD_NOW | RTLD_GLOBAL), nullptr);
    ASSERT_TRUE(testing::system_freetype_mapped());
    const PdfiumLibrary* library = native_backend();
    if (library == nullptr) GTEST_SKIP() << "PDFium is not installed";

    // Text-heavy pages: the standard-font page exercises PDFium's built-in
    // fonts, the corpus page embedded Type 1 and TrueType fonts.
    struct Case {
        std::string path;
        int page;
    };
    auto built = testing::write_temp_file(
        "freetype_text.pdf", testing::build_pdf(text_page_recipe()));
    std::vector<Case> cases{
        {built.string(), 0},
        {PV_SOURCE_DIR "/../shared/corpus/pypdf__009-pdflatex-geotopo__GeoTopo-komprimiert.pdf", 4},
        {PV_SOURCE_DIR "/../shared/corpus/pdfium__latin_extended.pdf", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::ifstream file(c.path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        auto document = PdfiumDocument::load(*library, std::move(bytes));
        ASSERT_TRUE(document);
        auto size = (*document)->page_size(c.page);
        ASSERT_TRUE(size);
        auto here = render_page_rgba(**document, c.page, *size, 816);
        ASSERT_TRUE(here);

        auto reference = testing::write_temp_file("probe.rgba", "");
        std::string command = std::string(PV_RENDER_PROBE) + " '" + c.path + "' " +
                              std::to_string(c.page) + " 816 '" + reference.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream probe(reference, std::ios::binary);
        std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(probe), {}};
        ASSERT_EQ(expected.size(), here->rgba.size());
        EXPECT_TRUE(expected == here->rgba) << "pixels differ from the FreeType-free render";
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
