/*
 * Exercises open_document and its helpers read_bounded and display_name_of: the byte limit checked
 * before and during reading, display names, titles, displayed page sizes, outline flattening and
 * loop handling, password refusal, error kinds, and pages PDFium cannot read. Input PDFs come from
 * the pdf_builder recipes and are written into the per-process temporary directory. Tests on the
 * OpenDocument fixture skip where native_backend() finds no PDFium, because they expect the native
 * backend to answer first. The ReadBounded and DisplayName tests need no library.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/open_document.h"
#include "engine/pdfium_library.h"
#include "engine/read_bounded.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

class OpenDocument : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body, so on machines without PDFium these tests are
        // reported as skipped, not failed.
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    }
};

TEST(ReadBounded, RefusesLargeAndMissingFilesWithTheirMessages) {
    auto big = testing::write_temp_file("big.pdf", "");
    // A sparse file of 129 MiB: the size check must refuse it before reading.
    ASSERT_EQ(::truncate(big.c_str(), 129LL << 20), 0);
    // 129LL << 20 is 135,266,304 bytes, one MiB above the 128 MiB limit the expected message
    // names.
    auto refused = read_bounded(big, kOpenLimitBytes);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "file is 129 MiB; PDF Viewer opens files up to 128 MiB");

    // The message is compared whole, so a missing file yields only "reading " and the path, with
    // no system error text after it.
    auto missing = read_bounded("/nonexistent/dir/x.pdf", kOpenLimitBytes);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "reading /nonexistent/dir/x.pdf");

    // A directory fails with the same "reading" message as a missing file.
    auto directory = read_bounded(std::filesystem::temp_directory_path(), kOpenLimitBytes);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message, "reading " + std::filesystem::temp_directory_path().string());

    auto small = testing::write_temp_file("small.bin", "hello");
    // A 5-byte file read under a 5-byte limit is accepted, so the limit is inclusive.
    auto bytes = read_bounded(small, 5);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 5u);
}

TEST(ReadBounded, NoticesAFileThatOutgrowsTheLimitWhileBeingRead) {
    // /dev/zero reports size 0 but never ends: exactly the file that grows.
    auto endless = read_bounded("/dev/zero", 1 << 20);
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error().message, "file grew beyond the 1 MiB PDF Viewer open limit");
}

TEST(DisplayName, FallsBackToDocumentWithoutAUsableFileName) {
    // Only the last path component is kept. A trailing slash or an empty path leaves no file name,
    // and the bytes 0xFF 0xFE are not valid UTF-8, so all three give "Document".
    EXPECT_EQ(display_name_of("/a/b/report.pdf"), "report.pdf");
    EXPECT_EQ(display_name_of("/a/b/"), "Document");
    EXPECT_EQ(display_name_of(""), "Document");
    EXPECT_EQ(display_name_of(std::string("/a/\xff\xfe.pdf")), "Document");
}

TEST_F(OpenDocument, TitleComesFromMetadataUnlessBlank) {
    struct Case {
        std::optional<std::string> title;
        std::string expected;
    };
    // A title of only spaces counts as blank, like a missing one, and both give the file name's
    // stem: "titled" from titled.pdf.
    for (const auto& c : std::vector<Case>{{"Quarterly Report", "Quarterly Report"},
                                           {"   ", "titled"},
                                           {std::nullopt, "titled"}}) {
        testing::PdfRecipe recipe;
        recipe.title = c.title;
        auto opened = open_document(testing::write_temp_file("titled.pdf", testing::build_pdf(recipe)));
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(opened->result.backend, Backend::Native);
        EXPECT_EQ(opened->result.display.title, c.expected);
    }
}

TEST_F(OpenDocument, PageSizesAreTheDisplayedSizes) {
    testing::PdfRecipe recipe;
    // The second page, 612 x 792 turned 90 degrees, shows as 792 x 612. The third box is 300 wide
    // and 400 high, and turned 270 degrees it shows as 400 x 300. Here default_page_size matches
    // the first page's width.
    recipe.pages = {{"0 0 612 792", 0, ""}, {"0 0 612 792", 90, ""}, {"100 200 400 600", 270, ""}};
    auto opened = open_document(testing::write_temp_file("rotated.pdf", testing::build_pdf(recipe)));
    ASSERT_TRUE(opened);
    const auto& pages = opened->result.page_list;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].size.width, 792);
    EXPECT_EQ(pages[1].size.height, 612);
    EXPECT_EQ(pages[2].size.width, 400);
    EXPECT_EQ(pages[2].size.height, 300);
    EXPECT_EQ(opened->result.display.default_page_size.width, 612);
}

TEST_F(OpenDocument, UnsupportedPageSizesSendTheFileToTheFallback) {
    // Both media boxes stop the native open on page size, yet the file still opens: the fallback
    // takes it and reads its text.
    for (const char* box : {"0 0 200000 792", "0 0 145000 10"}) {
        testing::PdfRecipe recipe;
        recipe.pages = {{box, 0, "Readable words"}};
        auto opened = open_document(testing::write_temp_file("odd-size.pdf", testing::build_pdf(recipe)));
        ASSERT_TRUE(opened) << box << ": " << opened.error().message;
        EXPECT_EQ(opened->result.backend, Backend::Fallback) << box;
        // A fallback document comes with no raster object.
        EXPECT_EQ(opened->raster, nullptr);
    }
}

TEST_F(OpenDocument, OutlineIsFlatCappedAndSkipsBlankTitles) {
    testing::PdfRecipe recipe;
    recipe.pages.resize(3);
    recipe.bookmarks.push_back({" ", 0});
    recipe.bookmarks.push_back({"", 1});
    for (int i = 0; i < 250; ++i) recipe.bookmarks.push_back({"Section " + std::to_string(i), i % 3});
    // Index 5 is "Section 3", since the two blank bookmarks take indices 0 and 1. A page of -1
    // makes pdf_builder write no /Dest.
    recipe.bookmarks[5].page = -1;
    auto opened = open_document(testing::write_temp_file("outline.pdf", testing::build_pdf(recipe)));
    ASSERT_TRUE(opened);
    const auto& outline = opened->result.outline;
    // 252 bookmarks go in. The two blank titles are dropped, and the 250 sections are cut at
    // kMaxOutlineEntries, which the last entry "Section 199" puts at 200. Section i points at
    // zero-based page i % 3, reported one-based, so Section 0 is page 1 and Section 1 is page 2.
    ASSERT_EQ(outline.size(), kMaxOutlineEntries);
    EXPECT_EQ(outline.front(), (OutlineEntry{"Section 0", 1, 0}));
    EXPECT_EQ(outline[1], (OutlineEntry{"Section 1", 2, 0}));
    EXPECT_EQ(outline[3].page, 1u) << "a bookmark without destination points to page 1";
    EXPECT_EQ(outline.back().title, "Section 199");
}

TEST_F(OpenDocument, CircularBookmarksAreListedOnce) {
    // LastLinksToFirst gives the last bookmark a /Next back to the first, and FirstIsOwnChild
    // makes the first bookmark its own child. A reader that follows links without checking never
    // stops, so each title must appear exactly once.
    for (auto loop : {testing::OutlineLoop::LastLinksToFirst, testing::OutlineLoop::FirstIsOwnChild}) {
        SCOPED_TRACE(static_cast<int>(loop));
        testing::PdfRecipe recipe;
        recipe.pages.resize(2);
        recipe.bookmarks = {{"A Good Beginning", 0}, {"A Good Ending", 1}};
        recipe.outline_loop = loop;
        auto opened = open_document(testing::write_pdf("circular.pdf", recipe));
        ASSERT_TRUE(opened) << opened.error().message;
        std::vector<std::string> titles;
        for (const auto& entry : opened->result.outline) titles.push_back(entry.title);
        EXPECT_EQ(titles, (std::vector<std::string>{"A Good Beginning", "A Good Ending"}));
    }
}

// PDFium's refusal is the answer: the fallback, which reads no encrypted
// files, is not asked.
TEST_F(OpenDocument, PasswordProtectedFilesAskForTheirPassword) {
    auto plain = testing::write_pdf("secret-plain.pdf", {});
    auto encrypted = testing::encrypt_pdf(plain, "secret.pdf", testing::Cipher::Aes_128, "user-secret");
    ASSERT_TRUE(encrypted) << encrypted.error().message;
    auto opened = open_document(*encrypted);
    ASSERT_FALSE(opened);
    // The error kind, not only the text, marks this as a password request rather than a broken
    // file.
    EXPECT_EQ(opened.error().message, "the PDF needs a password");
    EXPECT_EQ(opened.error().kind, OpenErrorKind::NeedsPassword);
}

TEST_F(OpenDocument, FailuresCarryTheirKind) {
    auto sparse = testing::write_temp_file("huge.pdf", "");
    ASSERT_EQ(::truncate(sparse.c_str(), 129LL << 20), 0);
    testing::PdfRecipe too_many;
    // 2049 pages is one more than the 2048-page limit named in the expected message.
    too_many.pages.resize(2049);
    struct Case {
        const char* name;
        std::filesystem::path path;
        OpenErrorKind kind;
        std::string message_start;
    };
    // Only the start of each message is compared, so the fallback's reason after "pdf text
    // extraction failed: " may vary. Junk bytes get that fallback prefix because a native failure
    // hands the file to the fallback, and the fallback's failure is the one reported.
    const std::vector<Case> cases{
        {"missing", "/nonexistent/missing.pdf", OpenErrorKind::Unreadable,
         "reading /nonexistent/missing.pdf"},
        {"not a PDF", testing::write_temp_file("junk.pdf", "this is not a PDF"), OpenErrorKind::Unreadable,
         "pdf text extraction failed: "},
        {"over 128 MiB", sparse, OpenErrorKind::TooLarge, "file is 129 MiB"},
        {"over 2048 pages", testing::write_pdf("many.pdf", too_many), OpenErrorKind::TooManyPages,
         "the PDF has more than the 2048-page open limit"},
    };
    for (const Case& c : cases) {
        auto opened = open_document(c.path);
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().kind, c.kind) << c.name;
        EXPECT_TRUE(opened.error().message.starts_with(c.message_start))
            << c.name << ": " << opened.error().message;
    }
}

// A page object PDFium cannot read costs only that page: the document opens
// natively, the page keeps its place under its neighbour's size and is marked.
TEST_F(OpenDocument, DamagedPagesOpenAsUnreadableUnderTheirNeighboursSize) {
    const testing::BuilderPage small{"0 0 300 400", 0, "small"};
    const testing::BuilderPage large{"0 0 500 600", 0, "large"};
    testing::BuilderPage damaged;
    damaged.damaged = true;
    struct Case {
        const char* name;
        std::vector<testing::BuilderPage> pages;
        std::vector<bool> unreadable;
        std::vector<double> widths;
    };
    // In these cases a damaged page takes the width of the nearest readable page before it. A
    // damaged first page has none before it, so it takes the width of the page after it (500). Two
    // damaged pages at the end both take 300 from the last readable page.
    const std::vector<Case> cases{
        {"between two pages", {small, damaged, large}, {false, true, false}, {300, 300, 500}},
        {"first page", {damaged, large, small}, {true, false, false}, {500, 500, 300}},
        {"two in a row at the end", {small, damaged, damaged}, {false, true, true}, {300, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::PdfRecipe recipe;
        recipe.pages = c.pages;
        auto opened = open_document(testing::write_pdf("damaged.pdf", recipe));
        ASSERT_TRUE(opened) << opened.error().message;
        const OpenResult& result = opened->result;
        EXPECT_EQ(result.backend, Backend::Native);
        ASSERT_EQ(result.page_list.size(), c.pages.size());
        // page_list and display.pages each carry the unreadable flag and the size, and both must
        // agree with the expected values.
        ASSERT_EQ(result.display.pages.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(result.page_list[i].unreadable, c.unreadable[i]) << "page " << i + 1;
            EXPECT_EQ(result.display.pages[i].unreadable, c.unreadable[i]) << "page " << i + 1;
            EXPECT_EQ(result.page_list[i].size.width, c.widths[i]) << "page " << i + 1;
            EXPECT_EQ(result.display.pages[i].size.width, c.widths[i]) << "page " << i + 1;
        }
    }

    testing::PdfRecipe nothing_readable;
    nothing_readable.pages = {damaged, damaged};
    // With every page damaged, the native open has nothing to show, so the file goes to the
    // fallback. The fallback's failure on page 1 is the error returned.
    auto refused = open_document(testing::write_pdf("all-damaged.pdf", nothing_readable));
    ASSERT_FALSE(refused) << "a file without a readable page still goes to the fallback, which refuses it";
    EXPECT_EQ(refused.error().message, "pdf text extraction failed: page 1 cannot be read");
}

}  // namespace
}  // namespace pdf_viewer::engine
