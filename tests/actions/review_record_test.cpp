/*
 * Checks that review_file_key makes a path absolute against the working directory and drops ".",
 * ".." and doubled slashes, and that annotation_record_id is equal for spellings of the same path
 * and differs between files.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "actions/review_record.h"

namespace pdf_viewer::actions {
namespace {

TEST(ReviewRecord, SamePathGivesTheSameReviewHoweverItIsWritten) {
    const auto cwd = std::filesystem::current_path();
    EXPECT_EQ(review_file_key("/tmp/a/../b//doc.pdf"), "file:/tmp/b/doc.pdf");
    EXPECT_EQ(review_file_key("doc.pdf"), "file:" + (cwd / "doc.pdf").string());
    EXPECT_EQ(annotation_record_id("/tmp/b/./doc.pdf"), annotation_record_id("/tmp/b/doc.pdf"));
    EXPECT_NE(annotation_record_id("/tmp/b/doc.pdf"), annotation_record_id("/tmp/b/other.pdf"));
}

}  // namespace
}  // namespace pdf_viewer::actions
