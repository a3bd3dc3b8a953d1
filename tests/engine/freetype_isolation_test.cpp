// PDFium carries its own FreeType. In a process that already has the system
// FreeType (this test links Cairo, as the application does), PDFium's glyph
// rendering must still go through its own copy and give the same pixels as
// in a process without the system library.

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <cairo-pdf.h>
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

// A page written by Cairo, as many producers write them: text in system
// fonts embedded as subsets (a TrueType family and the CFF-flavoured Inter
// the application ships with), hinted and drawn by FreeType when rendered.
std::filesystem::path embedded_fonts_pdf() {
    auto path = testing::write_temp_file("freetype_embedded.pdf", "");
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(surface);
    double y = 100;
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Inter"}) {
        cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        for (double size : {9.0, 14.0, 31.0}) {
            cairo_set_font_size(cr, size);
            cairo_move_to(cr, 40, y);
            cairo_show_text(cr, "Hamburgefonstiv 0123456789 \u00e9\u00df\u0142");
            y += size * 1.6;
        }
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return path;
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
    // fonts, the Cairo page fonts embedded in the file.
    struct Case {
        std::string path;
        int page;
    };
    auto built = testing::write_temp_file(
        "freetype_text.pdf", testing::build_pdf(text_page_recipe()));
    std::vector<Case> cases{
        {built.string(), 0},
        {embedded_fonts_pdf().string(), 0},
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
