/*
 * Tests the text-only fallback reader. Fixture PDFs are built in memory by PdfWriter, or on disk
 * through pdf_builder and qpdf, and their bytes go to read_fallback. The tests then check its page
 * count, extracted text, laid-out blocks and exact refusal messages. layout_fallback_page is
 * tested alone on plain strings, and TextBudget on bare byte counts. When a corpus directory
 * exists, its MANIFEST.tsv drives a sweep over real files. Each fixture helper builds its own
 * writer, so tests share nothing beyond the named files that the on-disk helpers write.
 */
#include "engine/fallback_reader.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/engine/corpus_dir.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

// Writes small PDFs in memory: pages whose content shows lines of text in
// Helvetica, one line per entry, with an empty entry leaving a wide gap.
class PdfWriter {
public:
    // Adds a content stream drawing `lines` and returns its object number.
    int add_text_stream(const std::vector<std::string>& lines) {
        // Text starts 36 points in from the left and 36 below the top edge. The leading TL is the
        // font size plus 2, so each T* steps down one line. With the defaults the header reads "BT
        // /F1 12 Tf 36 756 Td 14 TL".
        std::string content = fmt::format("BT /F1 {} Tf 36 {} Td {} TL\n", m_font_size,
                                          m_page_height - 36, m_font_size + 2);
        for (const std::string& line : lines) {
            if (line.empty()) {
                // An empty entry moves down 40 points without drawing, much more than the 14-point
                // line step. LaysOutTheTextOfEveryPage relies on this gap to split the heading
                // from the body.
                content += "0 -40 Td\n";
                continue;
            }
            content += "(";
            for (char c : line) {
                // Parentheses and backslashes would end or escape the PDF literal string, so each
                // one gets a leading backslash.
                if (c == '(' || c == ')' || c == '\\') content += '\\';
                content += c;
            }
            content += ") Tj T*\n";
        }
        content += "ET\n";
        // The stream data is the content plus the newline written before endstream, hence the +1
        // in /Length.
        return add_object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size() + 1, content));
    }

    // Takes the object number returned by add_text_stream. Several pages may share one content
    // stream, as pdf_repeating_page does.
    void add_page(int content) { m_page_contents.push_back(content); }

    // Makes the glyph "w" extract as `utf16be_hex`, for pages whose text is
    // much longer in bytes than in glyphs.
    void map_w_to(std::string utf16be_hex) { m_w_unicode = std::move(utf16be_hex); }

    // Large pages in a small font hold long texts; the default is 12-point
    // text on US Letter.
    void set_page(int width, int height, int font_size) {
        m_page_width = width;
        m_page_height = height;
        m_font_size = font_size;
    }

    // Call this last. It appends the optional ToUnicode stream, the font, the page tree, every
    // page and the catalog after the content streams, then writes all objects with a
    // cross-reference table and trailer.
    std::vector<std::byte> finish() {
        std::string to_unicode;
        // The CMap is added only after map_w_to. It maps the single-byte code 77 (the letter "w")
        // to the given UTF-16BE hex, so extraction yields that text for every "w".
        if (!m_w_unicode.empty()) {
            const std::string cmap = fmt::format(
                "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                "1 begincodespacerange <00> <FF> endcodespacerange\n"
                "1 beginbfchar <77> <{}> endbfchar\n"
                "endcmap CMapName currentdict /CMap defineresource pop end end\n",
                m_w_unicode);
            to_unicode = fmt::format(" /ToUnicode {} 0 R",
                                     add_object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream",
                                                            cmap.size() + 1, cmap)));
        }
        const int font = add_object(
            fmt::format("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica{} >>", to_unicode));
        std::string kids;
        // Page objects are added straight after the Pages object. The first page's number is
        // therefore the current count plus 2: one for Pages itself and one for 1-based numbering.
        // For example, with two content streams and the font there are 3 objects, Pages becomes 4
        // and the pages become 5 and 6.
        const int first_page = static_cast<int>(m_objects.size()) + 2;
        for (std::size_t i = 0; i < m_page_contents.size(); ++i)
            kids += fmt::format("{} 0 R ", first_page + static_cast<int>(i));
        const int pages = add_object(fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>",
                                                 m_page_contents.size(), kids));
        for (int content : m_page_contents)
            add_object(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {} {}] "
                                   "/Resources << /Font << /F1 {} 0 R >> >> /Contents {} 0 R >>",
                                   pages, m_page_width, m_page_height, font, content));
        const int catalog = add_object(fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));

        std::string out = "%PDF-1.4\n";
        std::vector<std::size_t> offsets;
        // Each offset is taken before its object is written, so its xref entry points at the "N 0
        // obj" line.
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            offsets.push_back(out.size());
            out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, m_objects[i]);
        }
        const std::size_t xref = out.size();
        // The single xref subsection starts at object 0, the free-list head, so it lists one entry
        // more than there are objects.
        out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", m_objects.size() + 1);
        // Each xref entry must be exactly 20 bytes: a 10-digit offset, a 5-digit generation, the
        // type letter and a two-character line end.
        for (std::size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
        out += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                           m_objects.size() + 1, catalog, xref);
        const auto* begin = reinterpret_cast<const std::byte*>(out.data());
        return {begin, begin + out.size()};
    }

private:
    // Object numbers are 1-based positions in m_objects, so the new size is the new object's
    // number.
    int add_object(std::string body) {
        m_objects.push_back(std::move(body));
        return static_cast<int>(m_objects.size());
    }

    std::vector<std::string> m_objects;
    std::vector<int> m_page_contents;
    // Defaults are US Letter in points with 12-point text; set_page overrides all three.
    int m_page_width = 612;
    int m_page_height = 792;
    int m_font_size = 12;
    std::string m_w_unicode;
};

// One content stream per page. An empty list gives a page tree with /Count 0 and no kids.
std::vector<std::byte> pdf_with_pages(const std::vector<std::vector<std::string>>& pages) {
    PdfWriter writer;
    for (const auto& lines : pages) writer.add_page(writer.add_text_stream(lines));
    return writer.finish();
}

// All pages share one content stream, so the file grows only by a small page object per copy. That
// keeps a 2049-page fixture cheap.
std::vector<std::byte> pdf_repeating_page(const std::vector<std::string>& lines, int count) {
    PdfWriter writer;
    const int content = writer.add_text_stream(lines);
    for (int i = 0; i < count; ++i) writer.add_page(content);
    return writer.finish();
}

// Reads the whole file. A file that cannot be opened yields an empty vector rather than an error.
std::vector<std::byte> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* begin = reinterpret_cast<const std::byte*>(chars.data());
    return {begin, begin + chars.size()};
}

// The bytes of a one-page text file encrypted by qpdf; empty (and a test
// failure) when qpdf could not make it.
std::vector<std::byte> encrypted_bytes(testing::Cipher cipher, const std::string& user_password) {
    testing::PdfRecipe recipe;
    recipe.pages[0].text = "Hello, world!";
    auto plain = testing::write_pdf("fallback-plain.pdf", recipe);
    // Both helpers write to fixed names, so each call overwrites the last fixture. The bytes are
    // read back before returning, so earlier results stay intact.
    auto encrypted = testing::encrypt_pdf(plain, "fallback-encrypted.pdf", cipher, user_password);
    if (!encrypted) {
        ADD_FAILURE() << encrypted.error().message;
        return {};
    }
    return file_bytes(*encrypted);
}

// The span points into `text` and is valid only while that storage lives; the string literals used
// here live for the whole program.
std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

}  // namespace

// gtest prints ContentBlock values in failure messages through this overload; the kind is shown as
// its integer value.
void PrintTo(const ContentBlock& block, std::ostream* out) {
    *out << "{kind " << static_cast<int>(block.kind) << ", \"" << block.text << "\", " << block.height << "}";
}

namespace {

ContentBlock block(BlockKind kind, std::string text) { return ContentBlock::text_block(kind, std::move(text)); }
// The cases below show that layout ends every non-empty block with one such spacer, including the
// last block.
const ContentBlock kGap = ContentBlock::spacer(kFallbackBlockSpacing);

TEST(FallbackLayout, ClassifiesBlocksAsTheyComeOnThePage) {
    // Sixty "é" take 120 bytes in UTF-8 but are 60 characters. The 64- and 65-character cases
    // place the heading limit between those counts, so this expects a heading only if characters
    // are counted.
    const std::string sixty_accents = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "é";
        return s;
    }();
    struct Case {
        const char* name;
        std::string text;
        std::vector<ContentBlock> expected;
    };
    const std::vector<Case> cases = {
        {"short first line is a heading", "Quarterly Report\n\nSales grew.",
         {block(BlockKind::Heading, "Quarterly Report"), kGap, block(BlockKind::Body, "Sales grew."), kGap}},
        {"comma makes it a paragraph", "Quarterly Report, draft\n",
         {block(BlockKind::Body, "Quarterly Report, draft"), kGap}},
        {"semicolon makes it a paragraph", "A; B", {block(BlockKind::Body, "A; B"), kGap}},
        {"later short block is a subheading", "Title\n\nSection One\n\nSection two is long enough to pass the forty-nine",
         {block(BlockKind::Heading, "Title"), kGap, block(BlockKind::Subheading, "Section One"), kGap,
          block(BlockKind::Body, "Section two is long enough to pass the forty-nine"), kGap}},
        {"sixty-five characters are a paragraph even first", std::string(65, 'x'),
         {block(BlockKind::Body, std::string(65, 'x')), kGap}},
        {"sixty-four characters first are a heading", std::string(64, 'x'),
         {block(BlockKind::Heading, std::string(64, 'x')), kGap}},
        {"characters are counted, not bytes", sixty_accents,
         {block(BlockKind::Heading, sixty_accents), kGap}},
        {"lines join and white space collapses", "  line   one \r\n\tline two\r\n \t \r\nnext",
         {block(BlockKind::Heading, "line one line two"), kGap, block(BlockKind::Subheading, "next"), kGap}},
        {"unicode spaces are white space", "a\u00a0\u2003b\n\u3000\nc",
         {block(BlockKind::Heading, "a b"), kGap, block(BlockKind::Subheading, "c"), kGap}},
        {"empty page", "", {block(BlockKind::Body, "")}},
        {"blank page", " \n\r\n\t\n", {block(BlockKind::Body, "")}},
    };
    // The case name is streamed into each failure, so one failing row does not hide the others.
    for (const Case& c : cases) EXPECT_EQ(layout_fallback_page(c.text), c.expected) << c.name;
}

TEST(FallbackReader, LaysOutTheTextOfEveryPage) {
    const auto pdf = pdf_with_pages({{"Annual Summary", "", "Revenue rose by four percent, driven by exports."},
                                     {"Appendix"}});
    // The second argument becomes display.title; the byline stays empty.
    auto document = read_fallback(pdf, "annual");
    ASSERT_TRUE(document.has_value()) << document.error().message;
    EXPECT_EQ(document->page_count, 2);
    ASSERT_EQ(document->page_texts.size(), 2u);
    EXPECT_NE(document->page_texts[0].find("Annual Summary"), std::string::npos);
    EXPECT_EQ(document->display.title, "annual");
    EXPECT_EQ(document->display.byline, "");
    EXPECT_EQ(document->display.default_page_size.width, 612);
    EXPECT_EQ(document->display.default_page_size.height, 792);
    ASSERT_EQ(document->display.pages.size(), 2u);
    const auto& first = document->display.pages[0].blocks;
    // The size check guards the indexing of first[1] and first[size - 2] below.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], block(BlockKind::Heading, "Annual Summary"));
    EXPECT_EQ(first[1], kGap);
    EXPECT_EQ(first.back(), kGap);
    EXPECT_EQ(first[first.size() - 2],
              block(BlockKind::Body, "Revenue rose by four percent, driven by exports."));
    EXPECT_EQ(document->display.pages[1].blocks[0], block(BlockKind::Heading, "Appendix"));
    EXPECT_EQ(document->display.pages[1].size.width, 612);
}

TEST(FallbackReader, RefusesWithTheUserFacingMessages) {
    const std::string too_many = "the PDF has more than the 2048-page open limit";
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        std::string message;
    };
    // encrypted_bytes returns an empty vector when qpdf could not make the file; the check in the
    // loop catches that.
    std::vector<Case> cases = {
        {"encrypted with a user password", encrypted_bytes(testing::Cipher::Aes_128, "user-secret"),
         std::string(kEncryptedMessage)},
        {"encrypted with an empty user password", encrypted_bytes(testing::Cipher::Rc4_40, ""),
         std::string(kEncryptedMessage)},
        {"AES-256 encrypted", encrypted_bytes(testing::Cipher::Aes_256, "user-secret"),
         std::string(kEncryptedMessage)},
        {"more than 2048 pages", pdf_repeating_page({"x"}, 2049), too_many},
        {"no pages", pdf_with_pages({}), std::string(kNoPagesMessage)},
    };
    for (const Case& c : cases) {
        // An empty fixture would be refused with the extraction-failure message. Checking first
        // reports a missing qpdf as such, not as a wrong message.
        ASSERT_FALSE(c.bytes.empty()) << c.name << ": fixture missing";
        auto document = read_fallback(c.bytes, "t");
        ASSERT_FALSE(document.has_value()) << c.name;
        EXPECT_EQ(document.error().message, c.message) << c.name;
    }
}

TEST(FallbackReader, OpensExactlyTheLimitOfPages) {
    // Exactly kMaxFallbackPages opens, while 2049 pages were refused above, so the limit is
    // inclusive.
    auto document = read_fallback(pdf_repeating_page({"Same page"}, kMaxFallbackPages), "t");
    ASSERT_TRUE(document.has_value()) << document.error().message;
    EXPECT_EQ(document->page_count, kMaxFallbackPages);
    EXPECT_EQ(document->display.pages.size(), static_cast<std::size_t>(kMaxFallbackPages));
}

TEST(FallbackReader, ReportsBytesThatAreNoPdfAsExtractionFailure) {
    // Empty input, text that is no PDF, and a header followed by a cut-off object must all fail
    // inside extraction, not with a size or page message.
    for (std::string_view bytes : {std::string_view{}, std::string_view{"not a pdf at all"},
                                   std::string_view{"%PDF-1.4\n1 0 obj << /Type /Catalog"}}) {
        auto document = read_fallback(bytes_of(bytes), "t");
        ASSERT_FALSE(document.has_value()) << bytes;
        EXPECT_TRUE(document.error().message.starts_with("pdf text extraction failed: "))
            << document.error().message;
    }
}

// `page_count` copies of one page showing about `kib` KiB of text. The
// extractor keeps at most some 50,000 glyphs of a page, so each glyph "w"
// extracts as 32 CJK characters (96 bytes of UTF-8).
std::vector<std::byte> pdf_with_long_text(int kib, int page_count) {
    // Thirty-two consecutive UTF-16BE code units from U+4E00, four hex digits each, all become the
    // text of one "w".
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += fmt::format("{:04X}", 0x4E00 + i);
    // For 1100 KiB: 1126400 / 96 = 11733, plus 1 gives 11734 glyphs, or 1126464 bytes, over 1 MiB.
    // For 900 KiB: 9601 glyphs give 921696 bytes, above 900000 but under 1 MiB.
    const int glyphs = kib * 1024 / 96 + 1;
    std::vector<std::string> lines;
    // Lines hold at most 200 glyphs each and the last takes the remainder; for example, 9601
    // glyphs make 48 full lines and one of a single glyph.
    for (int i = 0; i < glyphs; i += 200) lines.emplace_back(std::min(200, glyphs - i), 'w');
    PdfWriter writer;
    writer.map_w_to(hex);
    // A 7200-point square page in 4-point text keeps every line inside the page, so no glyph is
    // lost to clipping.
    writer.set_page(7200, 7200, 4);
    const int content = writer.add_text_stream(lines);
    for (int i = 0; i < page_count; ++i) writer.add_page(content);
    return writer.finish();
}

TEST(FallbackReader, BoundsTheTextOfOnePage) {
    // About 1.1 MiB of text on one page exceeds what a page may produce.
    auto too_long = read_fallback(pdf_with_long_text(1100, 1), "t");
    ASSERT_FALSE(too_long.has_value()) << too_long->page_texts[0].size();
    EXPECT_EQ(too_long.error().message, kTextTooLargeMessage);

    auto fits = read_fallback(pdf_with_long_text(900, 1), "t");
    ASSERT_TRUE(fits.has_value()) << fits.error().message;
    EXPECT_GT(fits->page_texts[0].size(), 900'000u);
}

TEST(TextBudget, ChargesPagesAgainstTheDocumentTotal) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    TextBudget budget(kMaxFallbackTextBytes, kMaxFallbackPageTextBytes);
    EXPECT_EQ(budget.page_limit(), kMiB);
    EXPECT_FALSE(budget.charge(kMiB + 1).has_value());
    EXPECT_EQ(budget.page_limit(), kMiB) << "a refused page charges nothing";
    // The total here works out as 16 MiB. Fifteen full pages plus one of 1 MiB minus 10 leave 10
    // bytes. page_limit then reports that remainder, since it is smaller than the 1 MiB page cap.
    for (int page = 0; page < 15; ++page) ASSERT_TRUE(budget.charge(kMiB).has_value()) << page;
    EXPECT_TRUE(budget.charge(kMiB - 10).has_value());
    EXPECT_EQ(budget.page_limit(), 10u);
    auto refused = budget.charge(11);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, kTextTooLargeMessage);
    EXPECT_TRUE(budget.charge(10).has_value());
    // A zero-byte page is accepted even with nothing left; one more byte is not.
    EXPECT_TRUE(budget.charge(0).has_value());
    EXPECT_FALSE(budget.charge(1).has_value());
}

TEST(FallbackReader, ReadsEveryCorpusFileOrRefusesItWithAKnownMessage) {
    const auto corpus = testing::corpus_dir();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << testing::corpus_missing_message(corpus);
    std::ifstream manifest(corpus / "MANIFEST.tsv");
    ASSERT_TRUE(manifest) << "the corpus at " << corpus << " has no MANIFEST.tsv";
    std::string row;
    // The first row holds column names, so it is read and dropped before the loop.
    std::getline(manifest, row);  // column names
    int files = 0;
    while (std::getline(manifest, row)) {
        std::vector<std::string> columns;
        // When find returns npos, substr(start, npos - start) takes the rest of the row. Adjacent
        // tabs yield empty fields, so column positions stay aligned.
        for (std::size_t start = 0;;) {
            const std::size_t tab = row.find('\t', start);
            columns.push_back(row.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // The row must reach column 10, which holds the encrypted flag.
        ASSERT_GE(columns.size(), 11u) << row;
        const std::string& name = columns[0];
        const std::string& pages = columns[5];
        const bool encrypted = columns[10] == "y";
        ++files;

        auto document = read_fallback(file_bytes(corpus / name), "t");
        // Every encrypted corpus file must be refused, and only with the encryption message.
        if (encrypted) {
            ASSERT_FALSE(document.has_value()) << name;
            EXPECT_EQ(document.error().message, kEncryptedMessage) << name;
        } else if (document.has_value()) {
            // "n/a" in the pages column skips the count comparison.
            if (pages != "n/a") {
                EXPECT_EQ(std::to_string(document->page_count), pages) << name;
            }
            EXPECT_EQ(document->display.pages.size(), document->page_texts.size()) << name;
        } else {
            // Any other refusal must use one of the three known messages.
            const std::string& message = document.error().message;
            const bool known = message.starts_with("pdf text extraction failed: ") ||
                               message == "the PDF has more than the 2048-page open limit" ||
                               message == kNoPagesMessage;
            EXPECT_TRUE(known) << name << ": " << message;
            // A refusal is also a failure when the manifest gives a page count within the limit
            // and column 17 holds "n".
            if (pages != "n/a" && std::stoi(pages) <= kMaxFallbackPages && columns[17] == "n")
                ADD_FAILURE() << name << ": a sound file was refused: " << message;
        }
    }
    // Guards against a manifest with only its header row passing without testing anything.
    EXPECT_GT(files, 0);
}

// Lines placed anywhere on the page, in several sizes, come out whole and in
// reading order, top to bottom.
TEST(FallbackReader, ExtractsTextLinesPlacedAcrossThePage) {
    testing::PdfRecipe recipe;
    // The recipe lists the footnote first and the middle line last. Passing therefore depends on
    // where each line sits on the page, not on the order given here.
    recipe.pages[0].lines = {{300, 120, 9, "Footnote at the bottom"},
                             {72, 720, 24, "Hello, world!"},
                             {200, 400, 12, "A line in the middle"}};
    auto document = read_fallback(file_bytes(testing::write_pdf("hello.pdf", recipe)), "hello");
    ASSERT_TRUE(document.has_value()) << document.error().message;
    ASSERT_EQ(document->page_count, 1);
    const std::string& text = document->page_texts[0];
    const auto hello = text.find("Hello, world!");
    const auto middle = text.find("A line in the middle");
    const auto footnote = text.find("Footnote at the bottom");
    ASSERT_NE(hello, std::string::npos) << text;
    ASSERT_NE(middle, std::string::npos) << text;
    ASSERT_NE(footnote, std::string::npos) << text;
    EXPECT_LT(hello, middle) << text;
    EXPECT_LT(middle, footnote) << text;
}

}  // namespace
}  // namespace pdf_viewer::engine
