/*
 * Tests SearchCatalog, a store of SearchRecord values keyed by address and searched by words. A
 * query matches a record only when every one of its words is found in that record, case-folded by
 * normalize_search_text. The expected vectors fix both which records come back and in what order.
 * Upserts with unchanged content do no index work, while changed content replaces the old index
 * entries. A size limit refuses new addresses but still lets existing ones be replaced, and one
 * writer can upsert while the test thread keeps searching.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/search_catalog.h"
#include "platform/ui/search_text.h"

namespace kesa_ui {
namespace {

using namespace std::string_literals;

// Only the address, title and keywords vary between tests, and the other fields are fixed strings.
// Keywords hold NUL-separated terms, so callers pass std::string literals ("..."s), because a
// plain C string would stop at the first NUL.
SearchRecord record(std::string address, std::string title, std::string keywords = {}) {
    return {std::move(address), std::move(title), "", std::move(keywords), "PDF Viewer", "open", ""};
}

std::vector<std::string> addresses(const std::vector<SearchRecord>& records) {
    std::vector<std::string> out;
    for (const SearchRecord& r : records) out.push_back(r.address);
    return out;
}

TEST(SearchText, FoldsCase) {
    using search::provider::normalize_search_text;
    EXPECT_EQ(normalize_search_text("PDF Straße"), "pdf strasse");
    // A lone 0xff byte is not valid UTF-8, and the expected result passes it through unchanged.
    EXPECT_EQ(normalize_search_text("\xff"), "\xff");
}

TEST(SearchCatalog, FindsRecordsByEveryWordOfTheQuery) {
    SearchCatalog catalog;
    ASSERT_TRUE(catalog.upsert(record("pdf.page:d:1", "Page 1", "Page 1\0pdf page\0open\0The keeper climbed"s)));
    ASSERT_TRUE(catalog.upsert(record("pdf.page:d:2", "Page 2", "Page 2\0pdf page\0open\0Ships passed"s)));
    ASSERT_TRUE(catalog.upsert(record("pdf.comment:c", "Comment — Keeper's log", "comment\0Ada"s)));

    // "KEEP" finds "keeper" in page 1's keywords and "Keeper's" in the comment's title, so
    // matching ignores case and accepts a word prefix. Page 2 has neither word.
    EXPECT_EQ(addresses(catalog.search("KEEP")), (std::vector<std::string>{"pdf.comment:c", "pdf.page:d:1"}));
    // Page 2 holds both "Ships" and "page". Page 1 holds "page" but not "ships", so it drops out.
    EXPECT_EQ(addresses(catalog.search("ships page")), (std::vector<std::string>{"pdf.page:d:2"}));
    // Each word matches some record, but no single record holds both words, so the result is
    // empty.
    EXPECT_TRUE(catalog.search("keeper ships").empty());
    // A query of only spaces has no words and matches nothing, not everything.
    EXPECT_TRUE(catalog.search("  ").empty());

    EXPECT_TRUE(catalog.remove("pdf.page:d:1"));
    // Removing an address that is no longer present reports false.
    EXPECT_FALSE(catalog.remove("pdf.page:d:1"));
    EXPECT_EQ(addresses(catalog.search("climbed")), std::vector<std::string>{});
    EXPECT_EQ(catalog.size(), 2u);
}

TEST(SearchCatalog, UnchangedUpsertsDoNoIndexWorkAndChangesReindex) {
    SearchCatalog catalog;
    ASSERT_TRUE(catalog.upsert(record("pdf.page:d:1", "Page 1", "old words"s)));
    ASSERT_TRUE(catalog.upsert(record("pdf.page:d:1", "Page 1", "old words"s)));
    // The second, identical upsert still succeeds but leaves the write count at 1.
    EXPECT_EQ(catalog.index_writes(), 1u);
    ASSERT_TRUE(catalog.upsert(record("pdf.page:d:1", "Page 1", "new words"s)));
    EXPECT_EQ(catalog.index_writes(), 2u);
    // The changed keywords replaced the old ones in the index, so "old" no longer finds the
    // record.
    EXPECT_TRUE(catalog.search("old").empty());
    EXPECT_EQ(catalog.search("new").size(), 1u);
}

TEST(SearchCatalog, RefusesBadRecordsAndAFullCatalog) {
    SearchCatalog catalog(1);
    EXPECT_FALSE(catalog.upsert(record("", "No address")));
    // The "s" literal keeps the embedded NUL in the address, and such an address is refused.
    EXPECT_FALSE(catalog.upsert(record("a\0b"s, "NUL")));
    ASSERT_TRUE(catalog.upsert(record("pdf.document:d", "Report")));
    const auto full = catalog.upsert(record("pdf.page:d:1", "Page 1"));
    ASSERT_FALSE(full);
    // The error message names the configured capacity.
    EXPECT_EQ(full.error().message, "the search catalog is full (1 records)");
    EXPECT_TRUE(catalog.upsert(record("pdf.document:d", "Report v2")));  // replacing still works
}

TEST(SearchCatalog, ReadersAndAWriterShareIt) {
    SearchCatalog catalog;
    // One record before the writer starts, so every read has something to check.
    ASSERT_TRUE(catalog.upsert(record("pdf.page:d:0", "Page", "w")));
    std::thread writer([&] {
        // The writer cycles through 50 addresses (i % 50) with ever-changing keywords. Every
        // upsert after the first 50 replaces an existing record and reindexes it. Upsert results
        // are discarded.
        for (int i = 0; i < 300; ++i) (void)catalog.upsert(record("pdf.page:d:" + std::to_string(i % 50), "Page", "w" + std::to_string(i)));
    });
    std::size_t seen = 0;
    for (int i = 0; i < 300; ++i) {
        const auto results = catalog.search("page");
        // Every record has title "Page", so a search must never come back empty while the writer
        // replaces records.
        ASSERT_FALSE(results.empty()) << "read " << i;
        // Any title other than "Page" would mean a read saw a partly written record.
        for (const SearchRecord& r : results) EXPECT_EQ(r.title, "Page");
        seen += results.size();
    }
    writer.join();
    EXPECT_GE(seen, 300u);
    // 300 upserts over 50 addresses leave exactly 50 records, and d:0 is one of the replaced ones.
    EXPECT_EQ(catalog.size(), 50u);
}

}  // namespace
}  // namespace kesa_ui
