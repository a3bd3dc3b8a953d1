// Which fonts saved text is set in, and the subsets embedded for it. Real
// installed fonts, found through fontconfig.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/font_subset.h"
#include "engine/text_encoding.h"
#include "engine/text_runs.h"

namespace pdf_viewer::engine {
namespace {

namespace fs = std::filesystem;

class SaveFonts : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!installed_font(RunFont::Sans) || !installed_font(RunFont::Cjk))
            GTEST_SKIP() << "the embedded fonts are not installed (scripts/setup)";
    }
};

TEST_F(SaveFonts, HelveticaSetsWhatItEncodesAndEmbeddedFontsTheRest) {
    struct Case {
        std::string text;
        TextWeight weight;
        std::vector<std::pair<RunFont, std::string>> runs;
    };
    const std::vector<Case> cases{
        {"Ada Lovelace", TextWeight::Regular, {{RunFont::Helvetica, "Ada Lovelace"}}},
        {"Zoë Álvarez – “Ñ” €5…", TextWeight::Bold, {{RunFont::HelveticaBold, "Zoë Álvarez – “Ñ” €5…"}}},
        {"Μαρία", TextWeight::Regular, {{RunFont::Sans, "Μαρία"}}},
        {"Пётр", TextWeight::Bold, {{RunFont::SansBold, "Пётр"}}},
        {"مرحبا", TextWeight::Regular, {{RunFont::Sans, "مرحبا"}}},
        // A space stays in the run it follows.
        {"Check 日本語 now",
         TextWeight::Regular,
         {{RunFont::Sans, "Check "}, {RunFont::Cjk, "日本語 "}, {RunFont::Sans, "now"}}},
        {"山田 Ω", TextWeight::Bold, {{RunFont::Cjk, "山田 "}, {RunFont::SansBold, "Ω"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = text_runs(code_points_from_utf8(c.text), c.weight, 10, installed_font);
        ASSERT_EQ(runs.size(), c.runs.size());
        double x = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].font, c.runs[i].first);
            EXPECT_EQ(runs[i].text, code_points_from_utf8(c.runs[i].second));
            EXPECT_NEAR(runs[i].x, x, 1e-9) << "runs follow each other";
            if (const FontFile* font = installed_font(runs[i].font))
                for (char32_t ch : runs[i].text) x += font->advance(ch) * 10;
        }
    }
}

// Lines split into direction runs laid left to right, the line's direction
// taken from its first strong character; each run's glyphs in display order,
// so the leftmost glyph of a right-to-left run shows its last character.
TEST_F(SaveFonts, RunsFollowTheDisplayOrder) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> runs;  // text, leftmost glyph's characters
    };
    const std::vector<Case> cases{
        {"דוד לוי", {{"דוד לוי", "י"}}},
        {"Check עברית now", {{"Check ", "C"}, {"עברית", "ת"}, {" now", " "}}},
        {"שלום, Ada", {{"Ada", "A"}, {"שלום, ", " "}}},
        {"Μαρία 日本", {{"Μαρία ", "Μ"}, {"日本", "日"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = text_runs(code_points_from_utf8(c.text), TextWeight::Regular, 10, installed_font);
        ASSERT_EQ(runs.size(), c.runs.size());
        double x = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, code_points_from_utf8(c.runs[i].first));
            ASSERT_FALSE(runs[i].glyphs.empty());
            EXPECT_EQ(runs[i].glyphs.front().text, code_points_from_utf8(c.runs[i].second));
            EXPECT_NEAR(runs[i].x, x, 1e-9) << "runs follow each other";
            x += runs[i].advance * 10;
        }
    }
}

// Arabic letters take their joined forms, not the isolated glyphs the
// character map gives, and lam-alef becomes one glyph standing for both
// letters; left-to-right text keeps each character's own glyph.
TEST_F(SaveFonts, ArabicIsShapedIntoJoinedForms) {
    const FontFile& sans = *installed_font(RunFont::Sans);
    const auto runs = text_runs(code_points_from_utf8("عليكم"), TextWeight::Regular, 10, installed_font);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].glyphs.size(), 5u);
    for (const RunGlyph& g : runs[0].glyphs) {
        ASSERT_EQ(g.text.size(), 1u);
        EXPECT_NE(g.glyph, sans.glyph(g.text[0])) << "the joined form of " << std::uint32_t(g.text[0]);
    }

    const auto ligature = text_runs(code_points_from_utf8("سلام"), TextWeight::Regular, 10, installed_font);
    ASSERT_EQ(ligature.size(), 1u);
    std::vector<std::u32string> shown;
    for (const RunGlyph& g : ligature[0].glyphs) shown.push_back(g.text);
    EXPECT_EQ(shown, (std::vector<std::u32string>{U"م", U"\u0627\u0644", U"س"}))
        << "a ligature lists its letters in display order";

    const auto greek = text_runs(code_points_from_utf8("Ελέγξτε"), TextWeight::Regular, 10, installed_font);
    ASSERT_EQ(greek.size(), 1u);
    for (const RunGlyph& g : greek[0].glyphs) EXPECT_EQ(g.glyph, sans.glyph(g.text.at(0)));
}

// A subset keeps the characters asked for, drops the others, and is a small
// part of the font it was cut from.
TEST_F(SaveFonts, SubsetsKeepOnlyTheCharactersUsed) {
    for (RunFont role : {RunFont::Sans, RunFont::Cjk}) {
        const FontFile& font = *installed_font(role);
        SCOPED_TRACE(font.path());
        const std::u32string wanted = code_points_from_utf8("Ελέγξτε 確認");
        std::u32string covered;
        for (char32_t c : wanted)
            if (font.covers(c)) covered.push_back(c);
        auto cut = subset_font(font, covered);
        ASSERT_TRUE(cut) << cut.error().message;
        const auto* bytes = &cut->bytes;
        EXPECT_LT(bytes->size(), fs::file_size(font.path()) / 10);
        const fs::path file = fs::temp_directory_path() / fmt::format("pv-subset-{}.ttf", ::getpid());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        auto subset = FontFile::open(file.string());
        ASSERT_TRUE(subset);
        EXPECT_TRUE(subset->is_truetype());
        for (char32_t c : covered) EXPECT_TRUE(subset->covers(c)) << std::uint32_t(c);
        EXPECT_FALSE(subset->covers(U'Ж'));
        EXPECT_FALSE(subset->covers(U'z'));
        fs::remove(file);
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
