/*
 * Checks that catalog_records turns one sample input into records for the document, each page,
 * outline entry, annotation, comment, reply, signature and find match, in that order. Keywords are
 * joined by NUL characters. It also checks the 120-character cap on page excerpts, that
 * publish_catalog stops at a full catalog and keeps what it stored, and how address parts are
 * escaped or kept.
 */
#include <gtest/gtest.h>

#include "actions/addresses.h"
#include "actions/catalog_publisher.h"

namespace pdf_viewer::actions {
namespace {

using namespace std::string_literals;

CatalogInput sample_input() {
    CatalogInput in;
    in.doc = "rec";
    in.title = "Report";
    in.page_entries = {"source-1", "source-2"};
    // The double space and newline come out as single spaces in the first page's keywords. The
    // empty second text leaves an empty last keyword.
    in.page_texts = {"The  keeper\nclimbed", ""};
    // Two identical outline entries still get distinct addresses, from their index.
    in.outline = {{"Intro", 1, 0}, {"Intro", 1, 0}};
    document::Annotation highlight;
    highlight.id = "a1";
    highlight.page = 2;
    highlight.color = document::AnnoColor::Green;
    highlight.geom = document::HighlightGeom{1, 2, 3, 4};
    in.review.annotations = {highlight};
    document::Comment comment;
    comment.id = "c1";
    comment.page = 2;
    comment.author = "Ada";
    comment.body = "Check this";
    comment.replies = {{"r1", "Bo", "Done"}};
    in.review.comments = {comment};
    document::Signature signature;
    signature.id = "s1";
    signature.page = 1;
    signature.signer = "Ada";
    signature.date = "2026-06-30";
    in.review.signatures = {signature};
    // The search-result address uses the second string, while the title uses the first.
    in.find = {"Keeper", "keeper", {1}};
    return in;
}

TEST(CatalogPublisher, RecordsCarryTheirAddressesTextsAndVerbs) {
    struct Want {
        std::string address, title, subtitle, keywords, verb;
    };
    // The s suffix makes each literal a std::string of full length, so the embedded NULs are kept
    // rather than ending the string.
    const std::vector<Want> want = {
        {"pdf.document:rec", "Report", "", "Report\0pdf document\0find\0save annotated PDF"s, "find"},
        {"pdf.page:rec:source-1", "Page 1", "", "Page 1\0pdf page\0open\0The keeper climbed"s, "open"},
        {"pdf.page:rec:source-2", "Page 2", "", "Page 2\0pdf page\0open\0"s, "open"},
        {"pdf.outline:rec:0", "Bookmark — Intro", "Contents · page 1",
         "bookmark\0outline\0contents\0Intro\0page 1\0level 1\0open"s, "open"},
        {"pdf.outline:rec:1", "Bookmark — Intro", "Contents · page 1",
         "bookmark\0outline\0contents\0Intro\0page 1\0level 1\0open"s, "open"},
        {"pdf.annotation:a1", "Highlight annotation", "Page 2 · Green",
         "annotation\0Highlight\0page 2\0Green\0open"s, "open"},
        {"pdf.comment:c1", "Comment — Check this", "", "comment\0Ada\0Check this\0page 2\0open\0reply\0resolve"s,
         "open"},
        {"pdf.reply:c1:r1", "Reply — Done", "", "reply\0Bo\0Done\0page 2\0open"s, "open"},
        {"pdf.signature:s1", "Signature by Ada", "Page 1 · 2026-06-30", "signature\0Ada\0002026-06-30\0page 1\0open"s,
         "open"},
        {"pdf.search-result:rec:keeper:0:1", "Find result for “Keeper”", "Match 1 · page 1",
         "find result\0Keeper\0page 1\0match 1\0open"s, "open"},
    };
    const auto records = catalog_records(sample_input());
    // A fatal assertion, so the loop below never indexes past either vector.
    ASSERT_EQ(records.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].address);
        EXPECT_EQ(records[i].address, want[i].address);
        EXPECT_EQ(records[i].title, want[i].title);
        EXPECT_EQ(records[i].subtitle, want[i].subtitle);
        EXPECT_EQ(records[i].keywords, want[i].keywords);
        EXPECT_EQ(records[i].verb, want[i].verb);
        EXPECT_EQ(records[i].app_label, "PDF Viewer");
    }
    EXPECT_EQ(records[0].action_label, "Open PDF document");
}

// The cap counts characters, not bytes.
TEST(CatalogPublisher, PageExcerptsStopAt120Characters) {
    CatalogInput in = sample_input();
    const std::string long_text(200, 'x');
    const std::string accented = "é" + std::string(130, 'y');
    in.page_texts = {long_text, accented};
    const auto records = catalog_records(in);
    EXPECT_TRUE(records[1].keywords.ends_with("\0"s + std::string(120, 'x')));
    // "é" takes two bytes but counts as one character, leaving room for only 119 y's.
    EXPECT_TRUE(records[2].keywords.ends_with("\0é"s + std::string(119, 'y')));
}

TEST(CatalogPublisher, StopsAtTheFirstRefusalKeepingWhatWasStored) {
    // A capacity of 3 makes the fourth record the first one refused.
    kesa_ui::SearchCatalog catalog(3);
    std::vector<std::string> published;
    const auto status = publish_catalog(catalog, sample_input(), published);
    // The returned status is false, carrying the catalog's error message.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "the search catalog is full (3 records)");
    // The records stored before the refusal stay in the catalog and are reported as published.
    EXPECT_EQ(published.size(), 3u);
    EXPECT_EQ(catalog.size(), 3u);
}

TEST(Addresses, PartsFromDataAreEscaped) {
    // With no identifier given, the boolean chooses between two fixed names.
    EXPECT_EQ(document_id(std::nullopt, true), "sample");
    EXPECT_EQ(document_id(std::nullopt, false), "document");
    EXPECT_EQ(document_id("abc", true), "abc");
    // Colons and percent signs are escaped, while the space is kept as is.
    EXPECT_EQ(search_result_address("d", "a:b 100%", 3, 7), "pdf.search-result:d:a%3Ab 100%25:3:7");
    EXPECT_EQ(reply_address("c:1", "r\n"), "pdf.reply:c%3A1:r%0A");
    // Non-ASCII characters pass through unescaped.
    EXPECT_EQ(page_address("d", "page-é"), "pdf.page:d:page-é");
}

}  // namespace
}  // namespace pdf_viewer::actions
