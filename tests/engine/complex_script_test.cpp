// Search in scripts whose words hold combining marks: the page text must not
// be split where the page shows a word whole, so a word is found as often
// as poppler's pdftotext finds it.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/find_matches.h"
#include "engine/invented_breaks.h"
#include "engine/pdfium_document.h"
#include "engine/pdfium_library.h"
#include "engine/pdfium_text.h"
#include "tests/engine/run_command.h"
#include "tests/engine/script_pdf.h"

namespace pdf_viewer::engine {
namespace {

namespace fs = std::filesystem;

// Counts matches that do not overlap: each search resumes after the end of the previous match, so
// "aa" is found twice in "aaaa".
std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

// Whether fontconfig has a font for `language` ("th", "hi").
bool have_font_for(const std::string& language) {
    // fc-list prints one family per line; a zero exit status with any output means a font exists
    // for the language.
    const auto command = testing::run_command("fc-list :lang=" + language + " family");
    return command.status == 0 && !command.text.empty();
}

// Reads the whole file into memory and extracts the text of page 0; a file that fails to load
// fails the expectation and yields an empty layer.
TextLayer page_text(const fs::path& pdf) {
    std::ifstream in(pdf, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto document = PdfiumDocument::load(*native_backend(), std::move(bytes));
    EXPECT_TRUE(document);
    return document ? extract_text_layer(**document, 0) : TextLayer{};
}

TEST(ComplexScriptSearch, WordsAreFoundAsOftenAsPdftotextFindsThem) {
    if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    ASSERT_TRUE(testing::have_tool("pdftotext")) << "poppler-utils (scripts/setup --tests) is missing";
    const std::string thai =
        "สี่เหลี่ยมผืนผ้า มีมุมฉากสี่มุม สี่เหลี่ยมจัตุรัสเป็นสี่เหลี่ยมชนิดหนึ่ง ครูวาดสี่เหลี่ยมบนกระดาน "
        "นักเรียนนับสี่เหลี่ยมได้ห้ารูป แม่ซื้อผ้าสี่เหลี่ยม พ่อทำโต๊ะสี่เหลี่ยม";
    const std::string devanagari =
        "हिन्दी भाषा में किताब पढ़ना अच्छा है। मेरी किताब नई है। उसकी किताब पुरानी है। "
        "क्या तुम्हारे पास किताब है? विद्यार्थी ने किताब खरीदी।";
    struct Case {
        std::string name;
        std::string language;
        std::string font;
        std::string text;
        double raise;
        std::string word;
    };
    // The Thai text is used under three raise values passed to write_script_pdf, and the last of
    // them searches for a shorter word.
    const std::vector<Case> cases{
        {"Thai", "th", "Loma 16", thai, 0, "สี่เหลี่ยม"},
        {"Thai with raised tone marks", "th", "Loma 16", thai, 6, "สี่เหลี่ยม"},
        {"Thai with tone marks raised less", "th", "Loma 16", thai, 4, "เหลี่ยม"},
        {"Devanagari", "hi", "Lohit Devanagari 16", devanagari, 0, "किताब"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(have_font_for(c.language)) << "no font for " << c.language << " (scripts/setup --tests)";
        // The file name holds the case's index in the vector, so each case writes its own PDF.
        const fs::path pdf = fs::temp_directory_path() / ("script-" + std::to_string(&c - cases.data()) + ".pdf");
        testing::write_script_pdf(pdf, c.font, c.text, c.raise);
        const auto poppler = testing::run_command("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
        ASSERT_EQ(poppler.status, 0) << poppler.text;
        // The count pdftotext finds is the expected value, so the test follows whatever the
        // fixture yields rather than a fixed number.
        const std::size_t expected = count_of(poppler.text, c.word);
        ASSERT_GT(expected, 0u) << "pdftotext finds the word: the fixture shows it";
        const TextLayer layer = page_text(pdf);
        EXPECT_EQ(find_matches(layer.text, c.word).size(), expected) << layer.text;
        // Also requires that no CR LF sits right before the Thai tone mark, which would split a
        // syllable.
        EXPECT_EQ(layer.text.find("\r\n" + std::string("่")), std::string::npos) << "no break before a mark";
    }
}

// A drawn character at x and y with the given width; its ListedChar flag is false.
ListedChar drawn(char32_t c, double x, double y = 100, double width = 10) {
    return {TextChar{x, y, width, 20, 0, static_cast<std::uint32_t>(c)}, false};
}
// An invented character has zero size and its flag set, as for text the page did not draw.
ListedChar invented(char32_t c, double x, double y = 100) { return {TextChar{x, y, 0, 0, 0, static_cast<std::uint32_t>(c)}, true}; }

std::u32string code_points(const std::vector<ListedChar>& chars) {
    std::u32string out;
    for (const ListedChar& c : chars) out += static_cast<char32_t>(c.ch.code_point);
    return out;
}

TEST(InventedBreaks, OnlyBreaksInsideAWordAreDropped) {
    struct Case {
        std::string name;
        std::vector<ListedChar> chars;
        std::u32string expected;
    };
    // Breaks between a base and its mark go. After a cluster whose marks are raised to y 90, the
    // next base decides: at x 10, where the break sits, the break goes; at x 30 a space is kept;
    // on a lower line at y 130 the CR LF stays.
    const std::vector<Case> cases{
        {"a line break before a mark",
         {drawn(U'ล', 0), invented('\r', 10), invented('\n', 10), drawn(U'ี', 2), drawn(U'ย', 10)},
         U"ลีย"},
        {"a space before a mark", {drawn(U'น', 0), invented(' ', 10), drawn(U'่', 4), drawn(U'ง', 10)}, U"น่ง"},
        {"a line break after raised marks, the next base on the same line",
         {drawn(U'ล', 0), drawn(U'ี', 2), drawn(U'่', 3, 90), invented('\r', 10), invented('\n', 10), drawn(U'ย', 10)},
         U"ลี่ย"},
        {"the same with a word gap after the cluster",
         {drawn(U'ล', 0), drawn(U'ี', 2), drawn(U'่', 3, 90), invented('\r', 10), invented('\n', 10), drawn(U'ย', 30)},
         U"ลี่ ย"},
        {"a real line break after marks",
         {drawn(U'ล', 0), drawn(U'ี', 2), drawn(U'่', 3, 90), invented('\r', 10), invented('\n', 10),
          drawn(U'ย', 0, 130)},
         U"ลี่\r\nย"},
        {"a generated space after marks", {drawn(U'ท', 0), drawn(U'ี', 2), drawn(U'่', 3), invented(' ', 10), drawn(U'ค', 30)},
         U"ที่ ค"},
        {"Latin text keeps its breaks",
         {drawn('a', 0), invented(' ', 10), drawn('b', 20), invented('\r', 30), invented('\n', 30), drawn('c', 0, 130)},
         U"a b\r\nc"},
        {"a drawn space is never dropped", {drawn(U'ก', 0), drawn(' ', 10), drawn(U'่', 12)}, U"ก ่"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(code_points(drop_invented_breaks(c.chars)) == c.expected);
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
