// A process that used the worker ends cleanly: at exit the worker thread is
// stopped and joined before PDFium is released, even when the process leaves
// main while a page is still being rendered. A real child process, as only a
// real exit shows it.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/pdfium_library.h"

namespace pdf_viewer::engine {
namespace {

TEST(WorkerExit, AProcessThatOpenedAndRenderedExitsWithTheWorkerJoined) {
    if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        FILE* pipe = ::popen(PV_EXIT_PROBE " 2>&1", "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
        const int status = ::pclose(pipe);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "threads at exit: 1\npdfium released: yes\n");
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
