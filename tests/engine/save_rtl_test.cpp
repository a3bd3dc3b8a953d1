// Right-to-left and joining scripts in a saved PDF: Arabic notes and Hebrew
// signer names are shaped and laid out in display order, and read back by
// pdftotext as the reviewer wrote them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "engine/pdfium_library.h"
#include "engine/text_encoding.h"
#include "engine/text_runs.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

namespace fs = std::filesystem;
constexpr auto kWait = std::chrono::seconds(30);

// pdftotext's text with its direction marks dropped and whitespace runs as
// single spaces.
std::string squeezed(const std::string& text) {
    std::string out = std::regex_replace(text, std::regex("\xE2\x80[\x8E\x8F\xAA-\xAE]"), "");
    return std::regex_replace(out, std::regex("\\s+"), " ");
}

// The left edge and right edge of the word `word` in pdftotext's boxes,
// which spell right-to-left words in display order.
std::optional<std::pair<double, double>> word_box(const std::string& boxes, const std::string& word) {
    const std::u32string letters = code_points_from_utf8(word);
    std::string shown;
    for (auto c = letters.rbegin(); c != letters.rend(); ++c) append_utf8(shown, *c);
    const std::regex pattern("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>" + shown +
                             "<");
    std::smatch match;
    if (!std::regex_search(boxes, match, pattern)) return std::nullopt;
    return std::pair{std::stod(match[1]), std::stod(match[2])};
}

class SaveRtl : public ::testing::Test {
  protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        const FontFile* sans = installed_font(RunFont::Sans);
        if (sans == nullptr || !sans->covers(U'م') || !sans->covers(U'ש'))
            GTEST_SKIP() << "DejaVu Sans (Arabic and Hebrew) is not installed (scripts/setup)";
    }

    // Saves `review` onto a one-page PDF and returns the published file.
    fs::path save(const SaveContent& review, const std::string& name) {
        testing::PdfRecipe recipe;
        recipe.pages = {{"0 0 612 792", 0, "Draft"}};
        BlockingClient worker;
        auto opened = worker.open(testing::write_pdf(name + "-source.pdf", recipe), kWait);
        EXPECT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
        if (!opened || !std::holds_alternative<result::Opened>(*opened)) return {};
        const fs::path target = fs::temp_directory_path() / fmt::format("pv-{}-{}.pdf", name, ::getpid());
        SaveTicket ticket;
        auto answer = testing::save_and_wait(worker, std::get<result::Opened>(*opened).document(), target,
                                             review, &ticket);
        EXPECT_TRUE(answer && std::holds_alternative<result::SavePrepared>(*answer));
        if (!worker.client().submit(request::PublishSave{ticket})) return {};
        auto published = worker.wait_for(
            [](const WorkerResult& r) { return std::holds_alternative<result::SavePublished>(r); }, kWait);
        EXPECT_TRUE(published);
        return target;
    }
};

// An Arabic note and a Hebrew signer name read back in reading order, their
// words placed right to left, and the Arabic set in joined forms: a lam-alef
// ligature and lam in two contextual forms, where the character map alone
// would give one isolated glyph per letter.
TEST_F(SaveRtl, ArabicAndHebrewAreShapedAndReadBack) {
    if (!testing::have_tool("qpdf") || !testing::have_tool("pdftotext"))
        GTEST_SKIP() << "qpdf or pdftotext missing";
    SaveContent review;
    review.annotations = {testing::mark("n1", 1, document::NoteGeom{330, 150})};
    review.comments = {testing::comment("n1", "السلام عليكم", 1)};
    review.signatures = {testing::signature("s1", 1, 72, 480, "דוד לוי")};
    const fs::path saved = save(review, "rtl");
    ASSERT_FALSE(saved.empty());

    const std::string quoted = "'" + saved.string() + "'";
    const auto text = testing::run_command("pdftotext -enc UTF-8 " + quoted + " -");
    ASSERT_EQ(text.status, 0) << text.text;
    for (const std::string expected : {"السلام عليكم", "דוד לוי", "Signed 2024-05-17"})
        EXPECT_NE(squeezed(text.text).find(expected), std::string::npos) << expected << " in:\n" << text.text;

    const auto boxes = testing::run_command("pdftotext -bbox -enc UTF-8 " + quoted + " -");
    for (auto [first, second] : {std::pair{"السلام", "عليكم"}, {"דוד", "לוי"}}) {
        const auto right = word_box(boxes.text, first), left = word_box(boxes.text, second);
        ASSERT_TRUE(right && left) << first << " " << second << " in:\n" << boxes.text;
        EXPECT_LT(left->second, right->first) << second << " is left of " << first;
    }

    const auto expanded = testing::run_command("qpdf --qdf --object-streams=disable " + quoted + " -");
    std::map<std::string, std::set<std::string>> glyphs_of;  // characters -> the CIDs mapped to them
    const std::regex entry("<([0-9A-F]{4})> <([0-9A-F]+)>");
    for (auto it = std::sregex_iterator(expanded.text.begin(), expanded.text.end(), entry);
         it != std::sregex_iterator(); ++it)
        glyphs_of[(*it)[2]].insert((*it)[1]);
    EXPECT_EQ(glyphs_of.count("06270644"), 1u) << "lam-alef, listed in display order";
    EXPECT_GE(glyphs_of["0644"].size(), 2u) << "lam, initial and medial";
    EXPECT_EQ(glyphs_of["05D3"].size(), 1u) << "Hebrew letters do not join";
    fs::remove(saved);
}

}  // namespace
}  // namespace pdf_viewer::engine
