#pragma once
// Text PDFs for the viewer's benchmarks, written in memory.

#include <string>

namespace bench {

// A PDF of `pages` Letter pages, each with `lines` lines of 10-point
// Helvetica that name their page and line.
std::string text_pdf(int pages, int lines);

}  // namespace bench
