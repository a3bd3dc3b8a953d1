/*
 * Pins two pieces of record identity. record::normalise resolves paths lexically and makes
 * relative paths absolute. RecordId::derived maps a kind and a key to a fixed 32-character id that
 * must be the same in every process.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/store/record_id.h"
#include "tests/store/store_test_support.h"

namespace {

TEST(Normalise, ResolvesPathsLexically) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "/home/ana/report.pdf", "/home/ana/report.pdf"},
        {"dot segments", "/home/./ana/./report.pdf", "/home/ana/report.pdf"},
        {"parent segments", "/home/ana/drafts/../report.pdf", "/home/ana/report.pdf"},
        {"repeated separators", "//home///ana//report.pdf", "/home/ana/report.pdf"},
        {"parent above root", "/../../etc/../report.pdf", "/report.pdf"},
        {"trailing separator", "/home/ana/", "/home/ana"},
        {"root", "/", "/"},
        {"root via parents", "/a/..", "/"},
        {"spaces and unicode kept", "/home/ana/Q3 résumé.pdf", "/home/ana/Q3 résumé.pdf"},
        // Symbolic links are not followed: the same path names the same record
        // whether or not the file exists on this machine.
        {"missing file", "/no/such/dir/../file.pdf", "/no/such/file.pdf"},
    };
    // The case name goes into the failure message to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(record::normalise(c.input), c.expected) << c.name;
}

TEST(Normalise, JoinsRelativePathsToTheWorkingDirectory) {
    store_test::TempDir dir;
    const auto old = std::filesystem::current_path();
    // Changes the working directory of the whole process. Only EXPECTs run before the restore at
    // the end, so the restore is always reached.
    std::filesystem::current_path(dir.path());
    // The temporary folder is normalised too, so the expected text matches however that folder is
    // spelled.
    const std::string base = record::normalise(std::filesystem::current_path());
    EXPECT_EQ(record::normalise("report.pdf"), base + "/report.pdf");
    EXPECT_EQ(record::normalise("./sub/../report.pdf"), base + "/report.pdf");
    // A path that climbs above the working directory resolves to its parent, which is built the
    // same way instead of being hard-coded.
    EXPECT_EQ(record::normalise("../x.pdf"), record::normalise(std::filesystem::path(base).parent_path() / "x.pdf"));
    std::filesystem::current_path(old);
}

TEST(RecordId, DerivedIdsAreStableAndSeparateKindFromKey) {
    const auto id = record::RecordId::derived("annotations", "file:/home/ana/report.pdf");
    // Pinned: every process and collaborator must derive this same text,
    // now and in later versions, or reviews split.
    EXPECT_EQ(id.value, "ce99dbd2f96da4018739942146629d3c");
    EXPECT_EQ(id.value.size(), 32u);
    EXPECT_EQ(id, record::RecordId::derived("annotations", "file:/home/ana/report.pdf"));
    // Moving one character from the kind to the key changes the id, so the two parts are not
    // simply joined. The last check repeats this with "ab"/"c" against "a"/"bc".
    EXPECT_NE(id, record::RecordId::derived("annotation", "sfile:/home/ana/report.pdf"));
    EXPECT_NE(id, record::RecordId::derived("file", "file:/home/ana/report.pdf"));
    EXPECT_NE(record::RecordId::derived("ab", "c"), record::RecordId::derived("a", "bc"));
}

}  // namespace
