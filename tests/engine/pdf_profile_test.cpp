/*
 * Checks the timing lines written to standard error while KESA_PDF_PROFILE is set. One test calls
 * profile directly with a start time set back by a known amount. The other runs a whole
 * open_document, whose step lines must come in a fixed order. Each test sets or unsets the
 * variable itself and unsets it again after capturing, so neither depends on the environment it
 * was started in.
 */
#include <cstdlib>
#include <string>
#include <regex>

#include <gtest/gtest.h>

#include "engine/open_document.h"
#include "engine/pdf_profile.h"
#include "engine/pdfium_library.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

TEST(PdfProfile, LinesAppearOnlyWhileTheVariableIsPresent) {
    ::unsetenv("KESA_PDF_PROFILE");
    ::testing::internal::CaptureStderr();
    // With the variable unset the call must write nothing, so the captured text has to be empty.
    profile("metadata", ProfileClock::now());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::setenv("KESA_PDF_PROFILE", "", 1);  // an empty value still switches it on
    ::testing::internal::CaptureStderr();
    profile("metadata", ProfileClock::now() - std::chrono::microseconds(1250));
    std::string line = ::testing::internal::GetCapturedStderr();
    ::unsetenv("KESA_PDF_PROFILE");
    // At least the 1.25 ms it started before, printed with one decimal; how
    // much more depends on the machine, so only the lower bound is certain.
    std::smatch figure;
    ASSERT_TRUE(std::regex_match(line, figure, std::regex(R"(\[pdf-profile\] metadata: (\d+\.\d)ms\n)"))) << line;
    EXPECT_GE(std::stod(figure[1].str()), 1.2) << line;
}

TEST(PdfProfile, OpenPrintsItsStepsInOrder) {
    // Opening needs the PDFium binding; without it the test is skipped rather than failed.
    if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    auto path = testing::write_temp_file("profiled.pdf", testing::build_pdf({}));
    ::setenv("KESA_PDF_PROFILE", "1", 1);
    ::testing::internal::CaptureStderr();
    auto opened = open_document(path);
    std::string lines = ::testing::internal::GetCapturedStderr();
    ::unsetenv("KESA_PDF_PROFILE");
    ASSERT_TRUE(opened);
    // The indented lines are steps inside Rasterizer::open and are printed before its own total.
    // The builder's default recipe has exactly one page, hence "1 pages".
    std::regex expected(
        R"(\[pdf-profile\] read file: \d+\.\dms\n)"
        R"(\[pdf-profile\]   pdfium load: \d+\.\dms\n)"
        R"(\[pdf-profile\]   page_size loop \(1 pages\): \d+\.\dms\n)"
        R"(\[pdf-profile\] Rasterizer::open \(pdfium parse \+ page sizes\): \d+\.\dms\n)"
        R"(\[pdf-profile\] metadata: \d+\.\dms\n)"
        R"(\[pdf-profile\] Document::blank_pages: \d+\.\dms\n)"
        R"(\[pdf-profile\] outline \(bookmarks\): \d+\.\dms\n)");
    EXPECT_TRUE(std::regex_match(lines, expected)) << lines;
}

}  // namespace
}  // namespace pdf_viewer::engine
