#pragma once
// Writes small PDFs for tests: pages with given boxes and rotation, lines of
// text at given places and sizes, an Info title, a flat outline (optionally
// looping back on itself) and damaged pages, with a correct cross-reference
// table.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pdf_viewer::engine::testing {

// One line of ASCII text in Helvetica. (x, y) is where its baseline starts,
// in the page's user space (points, y up). On an upright page whose box
// starts at the origin the baseline lies `page height - y` points below the
// top edge, and the glyphs reach about 0.72 * size above it.
struct TextLine {
    double x = 72;
    double y = 700;
    double size = 12;
    std::string text;
};

struct BuilderPage {
    BuilderPage() = default;
    BuilderPage(std::string box, std::optional<int> rotation = 0, std::string line = {})
        : media_box(std::move(box)), rotate(rotation), text(std::move(line)) {}

    std::string media_box = "0 0 612 792";  // "llx lly urx ury"
    std::optional<int> rotate = 0;          // nullopt: inherited from PdfRecipe::inherited_rotate
    std::string text;                       // when not empty: one 24-point line at (72, 700)
    std::vector<TextLine> lines;
    std::optional<std::string> crop_box;    // "llx lly urx ury"
    // Content operators written before the text, left in force: "0.5 0 0
    // 0.5 0 0 cm" scales whatever a later writer appends unless it resets.
    std::string unbalanced_prefix;
    // The page object is written as `null`: the page tree still counts the
    // page, but no reader can load it or tell its size.
    bool damaged = false;
};

struct BuilderBookmark {
    std::string title;  // written as a PDF literal string; escaped
    int page = 0;       // 0-based destination page; -1 for none
};

enum class OutlineLoop {
    None,
    LastLinksToFirst,  // the last bookmark's /Next is the first bookmark
    FirstIsOwnChild,   // the first bookmark's /First is itself
};

struct PdfRecipe {
    std::vector<BuilderPage> pages{BuilderPage{}};
    std::optional<std::string> title;
    std::vector<BuilderBookmark> bookmarks;
    OutlineLoop outline_loop = OutlineLoop::None;
    int inherited_rotate = 0;  // /Rotate of the page tree, for pages without their own
};

std::string build_pdf(const PdfRecipe& recipe);

// Writes `bytes` to a fresh file under the test's temporary directory.
std::filesystem::path write_temp_file(const std::string& name, const std::string& bytes);

// Builds `recipe` into a file named `name` under the temporary directory.
std::filesystem::path write_pdf(const std::string& name, const PdfRecipe& recipe);

}  // namespace pdf_viewer::engine::testing
