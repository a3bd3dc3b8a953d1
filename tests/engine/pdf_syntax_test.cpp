// Reading the objects of a written PDF and appending an update to it.

#include "engine/pdf_syntax.h"

#include <gtest/gtest.h>

#include "engine/pdf_update.h"
#include "engine/pdfium_document.h"
#include "engine/pdfium_library.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

TEST(PdfSyntax, ValuesKeepWhatTheySayThroughARoundTrip) {
    const std::string text =
        "<< /Type /Page /Kids [4 0 R 15 2 R] /N -1.5 /S (a\\)b(c)) /H <41 42> /B true /Z null "
        "/Nested << /X 12 /Arr [1 [2 3] /Nm] >> % a comment\n /Last 7 >>";
    // parse_pdf_value moves pos past what it read. Ending at text.size() shows that the trailing
    // comment and /Last were consumed too.
    std::size_t pos = 0;
    auto value = parse_pdf_value(text, pos);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(pos, text.size());
    ASSERT_TRUE(value->is(PdfValue::Kind::Dict));
    EXPECT_EQ(value->find("Type")->text, "Page");
    const PdfValue* kids = value->find("Kids");
    ASSERT_TRUE(kids && kids->items.size() == 2);
    // ref holds the object number, but the generation is kept as well: serialising the second
    // reference gives back "15 2 R".
    EXPECT_EQ(kids->items[0].ref, 4u);
    EXPECT_EQ(kids->items[1].ref, 15u);
    EXPECT_EQ(serialize_pdf(kids->items[1]), "15 2 R");
    EXPECT_EQ(value->find("N")->number(), -1.5);
    // Strings keep their delimiters and escapes as raw text. The escaped parenthesis and the
    // balanced (c) pair stay inside one literal.
    EXPECT_EQ(value->find("S")->text, "(a\\)b(c))");
    EXPECT_EQ(value->find("H")->text, "<41 42>");
    EXPECT_EQ(value->find("Nested")->find("Arr")->items[1].items[1].text, "3");
    EXPECT_EQ(value->find("Last")->text, "7");

    // Serialising the parsed value and parsing it again must reproduce the same text, so the
    // written form survives any number of round trips.
    std::size_t again = 0;
    const std::string written = serialize_pdf(*value);
    auto reread = parse_pdf_value(written, again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(serialize_pdf(*reread), written);

    // Each input is an unclosed dictionary, string or array, a number used as a key, or no input
    // at all; every one must be refused.
    for (const std::string bad : {"<< /A 1", "(open", "[1 2", "<< 3 4 >>", ""}) {
        std::size_t at = 0;
        EXPECT_FALSE(parse_pdf_value(bad, at)) << bad;
    }
}

// An update replaces a page and adds objects; the file still reads as one
// document, to us, to PDFium and to qpdf.
TEST(PdfSyntax, AnUpdateReplacesObjectsOfTheFileItFollows) {
    testing::PdfRecipe recipe;
    recipe.pages.assign(3, testing::BuilderPage{});
    auto file = PdfFile::read(testing::build_pdf(recipe));
    ASSERT_TRUE(file) << file.error().message;
    auto pages = file->pages();
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 3u);
    // Kept so the appended trailer's /Prev can be checked against the first cross-reference
    // section.
    const std::size_t first_xref = file->xref_offset();

    PdfUpdate update(*file);
    PdfValue page = *file->object((*pages)[1]);
    const std::uint32_t added = update.add_stream(PdfValue::dict(), "0 0 m 10 10 l S");
    page.set("Contents", PdfValue::reference(added));
    page.set("Marked", PdfValue::raw("true"));
    // The edited page is written under its old object number, so the page tree's reference to it
    // now reaches the new version.
    update.write((*pages)[1], page);
    update.finish();

    // file->bytes() now holds the original bytes followed by the appended update, and must read
    // back as one document.
    auto updated = PdfFile::read(file->bytes());
    ASSERT_TRUE(updated) << updated.error().message;
    EXPECT_EQ(updated->trailer().find("Prev")->number(), double(first_xref));
    auto second = updated->object((*pages)[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->find("Marked")->text, "true");
    EXPECT_EQ(second->find("Contents")->ref, added);

    // The PDFium and qpdf checks run only where the binding or the tool is present.
    if (const PdfiumLibrary* library = native_backend()) {
        auto loaded = PdfiumDocument::load(*library, {file->bytes().begin(), file->bytes().end()});
        ASSERT_TRUE(loaded);
        EXPECT_EQ((*loaded)->page_count(), 3);
    }
    if (testing::have_tool("qpdf")) {
        const auto path = testing::write_temp_file("updated.pdf", file->bytes());
        auto check = testing::run_command("qpdf --check '" + path.string() + "'");
        EXPECT_EQ(check.status, 0) << check.text;
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
