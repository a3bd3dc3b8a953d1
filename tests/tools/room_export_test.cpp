// `pdf-viewer-room export`: a file's review, flattened without a window, in
// the order of the review's page plan.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "document/page_plan.h"
#include "platform/store/open_room.h"
#include "tests/engine/pdf_builder.h"
#include "tests/store/store_test_support.h"

namespace {

struct Run {
    int exit_code = -1;
    std::string output;
};

Run run(const std::string& command) {
    Run result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(RoomExport, WritesTheReviewInItsPageOrderWithItsMarks) {
    if (run("command -v pdftotext").exit_code != 0) GTEST_SKIP() << "pdftotext is missing";
    store_test::TempDir dir;
    const std::filesystem::path room_file = dir.path() / "room.sqlite";
    pdf_viewer::engine::testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "First page"}, {"0 0 612 792", 0, "Second page"}};
    const std::filesystem::path pdf = dir.path() / "report.pdf";
    { std::ofstream(pdf, std::ios::binary) << pdf_viewer::engine::testing::build_pdf(recipe); }
    {
        // The viewer seeds the plan when it first opens a file; so does this.
        store_test::ScopedEnv url("KESA_ROOM_URL", "sqlite:" + room_file.string());
        auto room = persist::open_room("org.example.viewer", "ws");
        ASSERT_TRUE(room.records->switch_to(store_test::review_record(pdf.string())));
        pdf_viewer::document::seed_page_plan(room.records->document(), 2);
        room.records->push();
    }
    const std::string tool = std::string(PV_ROOM_TOOL) + " --room '" + room_file.string() + "' ";
    const std::string actions[] = {
        R"('{"MovePagePlan":{"id":"source-2","after_id":null}}')",
        R"('{"CreateNote":{"anno_id":"n1","comment_id":"c1","page":1,"x":300.0,"y":100.0,"color":"green","author":"Ann","created":101,"body":"Ελέγξτε αυτό"}}')",
        R"('{"AddSignature":{"id":"s1","page":2,"x":72.0,"y":500.0,"w":180.0,"h":56.0,"signer":"Ada Lovelace","date":"2024-05-17","strokes":null}}')",
    };
    for (const std::string& action : actions) {
        auto applied = run(tool + "apply '" + pdf.string() + "' " + action);
        ASSERT_EQ(applied.exit_code, 0) << applied.output;
    }

    const std::filesystem::path out = dir.path() / "report-annotated.pdf";
    auto exported = run(tool + "export '" + pdf.string() + "' '" + out.string() + "'");
    if (exported.output.find("needs the pdfium backend") != std::string::npos) GTEST_SKIP() << "no PDFium";
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    EXPECT_NE(exported.output.find("1 annotations, 1 comments, 1 signatures"), std::string::npos)
        << exported.output;
    auto text = run("pdftotext -enc UTF-8 '" + out.string() + "' -");
    ASSERT_EQ(text.exit_code, 0) << text.output;
    const auto second = text.output.find("Second page"), note = text.output.find("Ελέγξτε αυτό"),
               first = text.output.find("First page"), signer = text.output.find("Ada Lovelace");
    ASSERT_NE(second, std::string::npos) << text.output;
    ASSERT_NE(first, std::string::npos) << text.output;
    EXPECT_LT(second, note) << "the note is on the plan's first page, the file's second";
    EXPECT_LT(note, first);
    EXPECT_LT(first, signer);

    auto missing = run(tool + "export '" + (dir.path() / "other.pdf").string() + "' '" + out.string() + "'");
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.output.find("has no review in this room"), std::string::npos) << missing.output;
    auto no_folder =
        run(tool + "export '" + pdf.string() + "' '" + (dir.path() / "nope" / "x.pdf").string() + "'");
    EXPECT_EQ(no_folder.exit_code, 1);
    EXPECT_NE(no_folder.output.find("does not exist"), std::string::npos) << no_folder.output;
}

}  // namespace
