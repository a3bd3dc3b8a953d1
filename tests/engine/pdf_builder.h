#pragma once
// Writes small PDFs for tests: pages with a given box and rotation, an Info
// title and a flat outline, with a correct cross-reference table.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pdf_viewer::engine::testing {

struct BuilderPage {
    std::string media_box = "0 0 612 792";  // "llx lly urx ury"
    int rotate = 0;
    std::string text;  // drawn in Helvetica at (72, 700) when not empty
};

struct BuilderBookmark {
    std::string title;  // written as a PDF literal string; escaped
    int page = 0;       // 0-based destination page; -1 for none
};

struct PdfRecipe {
    std::vector<BuilderPage> pages{BuilderPage{}};
    std::optional<std::string> title;
    std::vector<BuilderBookmark> bookmarks;
};

std::string build_pdf(const PdfRecipe& recipe);

// Writes `bytes` to a fresh file under the test's temporary directory.
std::filesystem::path write_temp_file(const std::string& name, const std::string& bytes);

}  // namespace pdf_viewer::engine::testing
