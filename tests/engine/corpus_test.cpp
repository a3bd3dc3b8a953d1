// Every file of the real-world corpus, opened through the worker: each opens
// with the page count its manifest records, or ends in one of the messages
// the open path defines, within ten seconds. Skipped without the corpus.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/blocking_client.h"
#include "tests/engine/corpus_dir.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;

// One manifest line, with cells kept as text; the password only decides which failure the sweep
// expects.
struct ManifestRow {
    std::string file;
    std::string pages;     // a number, or "n/a"
    bool encrypted = false;
    std::string password;  // the user password; empty when none
};

// The first line is the header, and each column is found by its name there.
std::vector<ManifestRow> read_manifest(const std::filesystem::path& corpus) {
    std::ifstream manifest(corpus / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    std::vector<std::string> header;
    {
        std::stringstream columns(line);
        for (std::string column; std::getline(columns, column, '\t');) header.push_back(column);
    }
    auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    std::vector<ManifestRow> rows;
    while (std::getline(manifest, line)) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // Short lines are padded with empty cells up to the header's width, and longer lines are
        // cut to it.
        cells.resize(header.size());
        rows.push_back({cells[column("file")], cells[column("pages")], cells[column("encrypted")] == "y",
                        cells[column("password")]});
    }
    return rows;
}

// A message passes only if it begins with one of these prefixes; the first four end in a space or
// colon, so details may follow them.
bool is_defined_open_failure(const std::string& message) {
    for (const char* prefix : {"reading ", "file is ", "file grew beyond the ", "pdf text extraction failed: ",
                               "encrypted PDFs require the native PDF backend", "the PDF needs a password",
                               "the PDF has more than the 2048-page open limit",
                               "PDF text exceeds the bounded extraction limit",
                               "pdf text extraction returned invalid UTF-8", "the PDF has no pages"}) {
        if (message.starts_with(prefix)) return true;
    }
    return false;
}

TEST(Corpus, EveryFileOpensWithItsPageCountOrADefinedMessage) {
    const auto corpus = testing::corpus_dir();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << testing::corpus_missing_message(corpus);
    auto rows = read_manifest(corpus);
    // At least 40 rows are required, so an empty or missing manifest fails rather than passing
    // with nothing checked.
    ASSERT_GE(rows.size(), 40u) << "the corpus manifest at " << corpus << " is missing or short";
    BlockingClient worker;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // Each open waits at most ten seconds, and a missing answer ends the whole sweep.
        auto answer = worker.open(corpus / row.file, 10s);
        ASSERT_TRUE(answer) << "no answer within 10 s";
        ASSERT_TRUE(worker.client().submit(request::KeepDocument{}));  // release what we opened

        // The worker is given no password, so an encrypted file with a user password must fail
        // with exactly the needs-password message and kind.
        if (row.encrypted && !row.password.empty()) {
            ASSERT_TRUE(std::holds_alternative<result::OpenFailed>(*answer));
            const auto& failed = std::get<result::OpenFailed>(*answer);
            EXPECT_EQ(failed.message, "the PDF needs a password");
            EXPECT_EQ(failed.kind, OpenErrorKind::NeedsPassword);
            continue;
        }
        if (const auto* failed = std::get_if<result::OpenFailed>(&*answer)) {
            EXPECT_TRUE(is_defined_open_failure(failed->message)) << failed->message;
            continue;
        }
        const auto& open = std::get<result::Opened>(*answer).open;
        // Rows marked n/a skip the page count check; the count is compared as text against the
        // manifest cell.
        if (row.pages != "n/a") {
            EXPECT_EQ(std::to_string(open.display.pages.size()), row.pages);
        }
        // Only for the native backend must the page list match the display's page count.
        if (open.backend == Backend::Native) {
            EXPECT_EQ(open.page_list.size(), open.display.pages.size());
        }
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
