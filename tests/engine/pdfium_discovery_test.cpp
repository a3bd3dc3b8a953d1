/*
 * Tests how the PDFium shared library is found and bound. discover_pdfium runs against a fake
 * existence check and a recording binder, so each case fixes both the exact paths tried, in order,
 * and the path returned. The candidate list is checked for how the home path is joined. Binding is
 * tried against a text file, an unrelated library and the installed copy.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pdfium_library.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

const std::string kHome = "/home/reviewer";
const std::string kHomeLibrary = kHome + "/.local/lib/pdfium/libpdfium.so";

// Records every path handed to the binder and reports success only for the paths listed in
// loadable.
struct Attempts {
    std::vector<std::string> tried;
    std::vector<std::string> loadable;

    std::function<bool(const std::string&)> binder() {
        // The lambda captures this, so the Attempts object must outlive the returned function;
        // here both live for one loop iteration.
        return [this](const std::string& path) {
            tried.push_back(path);
            return std::find(loadable.begin(), loadable.end(), path) != loadable.end();
        };
    }
};

TEST(PdfiumDiscovery, TriesTheFixedOrderAndStopsAtTheFirstLibraryThatBinds) {
    struct Case {
        const char* name;
        DiscoveryEnvironment environment;
        std::vector<std::string> existing;
        std::vector<std::string> loadable;
        std::vector<std::string> expected_tries;
        std::optional<std::string> expected;
    };
    // Each case gives the environment as (variable path, home), the paths the existence check
    // accepts, the paths that bind, the paths expected to be tried and the result. The variable's
    // path is bound even when it does not exist. Candidates that do not exist never reach the
    // binder. Without home the home candidate is skipped even if it exists, and the bare name is
    // always the last try.
    const std::vector<Case> cases{
        {"variable wins over an existing system library",
         {"/opt/custom/libpdfium.so", kHome},
         {"/usr/lib64/libpdfium.so"},
         {"/opt/custom/libpdfium.so", "/usr/lib64/libpdfium.so"},
         {"/opt/custom/libpdfium.so"},
         "/opt/custom/libpdfium.so"},
        {"variable is tried without an existence test, then the candidates",
         {"/not/a/library", kHome},
         {kHomeLibrary},
         {kHomeLibrary},
         {"/not/a/library", kHomeLibrary},
         kHomeLibrary},
        {"existing but unloadable candidate is skipped",
         {std::nullopt, kHome},
         {"/usr/lib/libpdfium.so", "/app/lib/libpdfium.so"},
         {"/app/lib/libpdfium.so"},
         {"/usr/lib/libpdfium.so", "/app/lib/libpdfium.so"},
         "/app/lib/libpdfium.so"},
        {"without HOME only four candidates, then the bare name",
         {std::nullopt, std::nullopt},
         {"/usr/lib64/libpdfium.so", "/usr/lib/libpdfium.so", "/usr/lib/x86_64-linux-gnu/libpdfium.so",
          "/app/lib/libpdfium.so", kHomeLibrary},
         {"libpdfium.so"},
         {"/usr/lib64/libpdfium.so", "/usr/lib/libpdfium.so", "/usr/lib/x86_64-linux-gnu/libpdfium.so",
          "/app/lib/libpdfium.so", "libpdfium.so"},
         "libpdfium.so"},
        {"nothing anywhere",
         {std::nullopt, kHome},
         {},
         {},
         {"libpdfium.so"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attempts attempts;
        attempts.loadable = c.loadable;
        auto exists = [&](const std::string& path) {
            return std::find(c.existing.begin(), c.existing.end(), path) != c.existing.end();
        };
        EXPECT_EQ(discover_pdfium(c.environment, exists, attempts.binder()), c.expected);
        EXPECT_EQ(attempts.tried, c.expected_tries);
    }
}

// The home value is joined without normalising, so a trailing slash gives a double slash; the home
// candidate is the last of five.
TEST(PdfiumDiscovery, HomeCandidateIsAPlainConcatenation) {
    auto candidates = pdfium_candidates(std::string("/home/x/"));
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates.back(), "/home/x//.local/lib/pdfium/libpdfium.so");
}

// A file that cannot be loaded at all reports NotFound. A library that loads but lacks the entry
// points names an FPDF_ symbol in its message instead.
TEST(PdfiumBinding, RefusesFilesThatAreNotAUsablePdfium) {
    auto text_file = testing::write_temp_file("not-a-library.so", "just some text");
    auto not_library = PdfiumLibrary::bind(text_file.string());
    ASSERT_FALSE(not_library);
    EXPECT_EQ(not_library.error().kind, base::ErrorKind::NotFound);

    // A real shared library without PDFium's entry points.
    auto wrong_library = PdfiumLibrary::bind("libz.so.1");
    ASSERT_FALSE(wrong_library);
    EXPECT_NE(wrong_library.error().message.find("FPDF_"), std::string::npos) << wrong_library.error().message;
}

TEST(PdfiumBinding, InstalledLibraryBindsAndServesTheProcess) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    std::string installed = std::string(home) + "/.local/lib/pdfium/libpdfium.so";
    auto bound = PdfiumLibrary::bind(installed);
    if (!bound) GTEST_SKIP() << "PDFium is not installed: " << bound.error().message;
    const PdfiumLibrary* first = native_backend();
    ASSERT_NE(first, nullptr);
    // native_backend must hand back the same pointer on every call, which shows discovery runs
    // only once per process.
    EXPECT_EQ(native_backend(), first) << "discovery must run once per process";
}

}  // namespace
}  // namespace pdf_viewer::engine
