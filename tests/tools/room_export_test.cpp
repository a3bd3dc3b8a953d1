// `pdf-viewer-room export`: a file's review, flattened without a window, in
// the order of the review's page plan.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "document/page_plan.h"
#include "platform/store/open_room.h"
#include "tests/absent_tool.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/run_command.h"
#include "tests/store/store_test_support.h"

namespace {

using pdf_viewer::engine::testing::run_command;

// PDFium where scripts/setup installs it, or named by KESA_PDFIUM_LIB, or
// known to the loader: looked up here on its own, so a tool that cannot find
// an installed PDFium fails this test instead of skipping it.
bool pdfium_installed() {
    // A non-empty KESA_PDFIUM_LIB decides alone: the test then requires that exact file and does
    // not look in the other places.
    if (const char* named = std::getenv("KESA_PDFIUM_LIB"); named && *named) return std::filesystem::exists(named);
    const char* home = std::getenv("HOME");
    if (home && std::filesystem::exists(std::filesystem::path(home) / ".local/lib/pdfium/libpdfium.so")) return true;
    // The escaped dot makes grep match a literal libpdfium.so in the loader cache listing; exit
    // status 0 means it was found.
    return run_command("ldconfig -p | grep -q 'libpdfium\\.so'").status == 0;
}

TEST(RoomExport, WritesTheReviewInItsPageOrderWithItsMarks) {
    // pdftotext is needed because page order and mark placement are checked in the exported file's
    // extracted text.
    if (run_command("command -v pdftotext").status != 0) PV_SKIP_ABSENT("pdftotext is not installed");
    if (!pdfium_installed()) PV_SKIP_ABSENT("PDFium is not installed");
    store_test::TempDir dir;
    const std::filesystem::path room_file = dir.path() / "room.sqlite";
    pdf_viewer::engine::testing::PdfRecipe recipe;
    // Two pages of the same size, each with its own text, so their order can be read back.
    recipe.pages = {{"0 0 612 792", 0, "First page"}, {"0 0 612 792", 0, "Second page"}};
    const std::filesystem::path pdf = dir.path() / "report.pdf";
    { std::ofstream(pdf, std::ios::binary) << pdf_viewer::engine::testing::build_pdf(recipe); }
    {
        // The viewer seeds the plan when it first opens a file; so does this.
        store_test::ScopedEnv url("KESA_ROOM_URL", "sqlite:" + room_file.string());
        // With KESA_ROOM_URL set to the sqlite: URL, open_room uses room_file. The enclosing block
        // releases the room before the tool opens the same file.
        auto room = persist::open_room("org.example.viewer", "ws");
        ASSERT_TRUE(room.records->switch_to(store_test::review_record(pdf.string())));
        // The 2 matches the two pages in the recipe.
        pdf_viewer::document::seed_page_plan(room.records->document(), 2);
        room.records->push();
    }
    const std::string tool = std::string(PV_ROOM_TOOL) + " --room '" + room_file.string() + "' ";
    // MovePagePlan with a null after_id puts source-2 first, so the plan reads second page, then
    // first page. The note on page 1 therefore lands on the file's second page, and the signature
    // on page 2 lands on the file's first page.
    const std::string actions[] = {
        R"('{"MovePagePlan":{"id":"source-2","after_id":null}}')",
        R"('{"CreateNote":{"anno_id":"n1","comment_id":"c1","page":1,"x":300.0,"y":100.0,"color":"green","author":"Ann","created":101,"body":"Ελέγξτε αυτό"}}')",
        R"('{"AddSignature":{"id":"s1","page":2,"x":72.0,"y":500.0,"w":180.0,"h":56.0,"signer":"Ada Lovelace","date":"2024-05-17","strokes":null}}')",
    };
    // Each action is a separate run of the tool and must exit 0 before the next one runs.
    for (const std::string& action : actions) {
        auto applied = run_command(tool + "apply '" + pdf.string() + "' " + action);
        ASSERT_EQ(applied.status, 0) << applied.text;
    }

    const std::filesystem::path out = dir.path() / "report-annotated.pdf";
    auto exported = run_command(tool + "export '" + pdf.string() + "' '" + out.string() + "'");
    ASSERT_EQ(exported.status, 0) << exported.text;
    EXPECT_NE(exported.text.find("1 annotations, 1 comments, 1 signatures"), std::string::npos)
        << exported.text;
    auto text = run_command("pdftotext -enc UTF-8 '" + out.string() + "' -");
    ASSERT_EQ(text.status, 0) << text.text;
    // These are offsets in the extracted text. The order second page, note, first page, signer
    // shows the pages were written in plan order with each mark on its plan page.
    const auto second = text.text.find("Second page"), note = text.text.find("Ελέγξτε αυτό"),
               first = text.text.find("First page"), signer = text.text.find("Ada Lovelace");
    ASSERT_NE(second, std::string::npos) << text.text;
    ASSERT_NE(first, std::string::npos) << text.text;
    EXPECT_LT(second, note) << "the note is on the plan's first page, the file's second";
    EXPECT_LT(note, first);
    EXPECT_LT(first, signer);

    // Exporting a PDF that has no review in the room makes the tool exit with status 1.
    auto missing = run_command(tool + "export '" + (dir.path() / "other.pdf").string() + "' '" + out.string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.text.find("has no review in this room"), std::string::npos) << missing.text;
    // An output path whose folder does not exist also makes it exit with 1.
    auto no_folder =
        run_command(tool + "export '" + pdf.string() + "' '" + (dir.path() / "nope" / "x.pdf").string() + "'");
    EXPECT_EQ(no_folder.status, 1);
    EXPECT_NE(no_folder.text.find("does not exist"), std::string::npos) << no_folder.text;
}

}  // namespace
