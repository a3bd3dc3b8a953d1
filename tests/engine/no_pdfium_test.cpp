// A process that finds no PDFium anywhere opens files with the fallback
// reader. Run as a separate process of pdf-viewer-info, since discovery runs
// once per process and this test process has already bound PDFium.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/run_command.h"
#include "tests/engine/pdf_builder.h"

namespace {

namespace recipes = pdf_viewer::engine::testing;

TEST(NoPdfium, FilesOpenAsTextPagesAndEncryptedOnesAreRefused) {
    // No HOME, a variable naming no library and no system copy: every
    // candidate fails (this machine keeps PDFium only under HOME).
    const std::string tool = std::string("env -u HOME KESA_PDFIUM_LIB=/nonexistent/libpdfium.so ") + PV_INFO_TOOL;

    // Four A4 pages with an outline and a title: the fallback reads neither.
    recipes::PdfRecipe recipe;
    recipe.pages.assign(4, recipes::BuilderPage{"0 0 595 842", 0, "Chapter"});
    recipe.title = "Outlined Report";
    recipe.bookmarks = {{"Introduction", 0}, {"Results", 2}};
    auto outlined = recipes::write_pdf("outlined-report.pdf", recipe);

    auto plain = recipes::run_command(tool + " '" + outlined.string() + "' 2>&1");
    ASSERT_EQ(plain.status, 0) << plain.text;
    auto info = nlohmann::json::parse(plain.text);
    EXPECT_EQ(info["backend"], "fallback");
    EXPECT_EQ(info["page_count"], 4);
    EXPECT_EQ(info["page_sizes"][0], nlohmann::json::array({612.0, 792.0}));
    EXPECT_EQ(info["outline"], nlohmann::json::array()) << "the fallback reads no outline";
    EXPECT_EQ(info["title"], "outlined-report");

    auto locked =
        recipes::encrypt_pdf(outlined, "outlined-locked.pdf", recipes::Cipher::Aes_256, "user-secret");
    ASSERT_TRUE(locked) << locked.error().message;
    auto encrypted = recipes::run_command(tool + " '" + locked->string() + "' 2>&1");
    EXPECT_NE(encrypted.status, 0);
    EXPECT_EQ(encrypted.text, "encrypted PDFs require the native PDF backend\n");
}

}  // namespace
