/*
 * Builds small PDF files in memory from a PdfRecipe and writes them into a per-process temporary
 * directory. build_pdf first lays out fixed objects 1 to 5: catalog, page tree, Helvetica font,
 * info and outline root. It then adds a page object and a content stream for each page, then one
 * object per bookmark. Last comes a cross-reference table of byte offsets and a trailer. Helpers
 * escape literal strings, turn text lines into content-stream operators, and can emit damaged
 * pages and looping outlines on request.
 */
#include "tests/engine/pdf_builder.h"

#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

namespace pdf_viewer::engine::testing {

namespace {

// Escapes the three bytes that are special in a PDF literal string, so a(b becomes (a\(b). Other
// bytes, non-ASCII ones included, pass unchanged.
std::string literal(const std::string& text) {
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

// page.text becomes a 24-point line at (72, 700), placed before the explicit lines.
// unbalanced_prefix goes first, on its own line, ahead of all text objects.
std::string content_stream(const BuilderPage& page) {
    std::vector<TextLine> lines = page.lines;
    if (!page.text.empty()) lines.insert(lines.begin(), TextLine{72, 700, 24, page.text});
    std::string content = page.unbalanced_prefix.empty() ? std::string() : page.unbalanced_prefix + "\n";
    for (const TextLine& line : lines)
        content += fmt::format("BT /F1 {} Tf 1 0 0 1 {} {} Tm {} Tj ET\n", line.size, line.x, line.y,
                               literal(line.text));
    return content;
}

std::string page_object(const BuilderPage& page, int contents) {
    // A damaged page is the null object. The page tree still lists its number and its content
    // stream is still written, but there is no page dictionary to read.
    if (page.damaged) return "null";
    // A missing rotation writes no /Rotate, which leaves the page to inherit the page tree's
    // value.
    std::string rotate = page.rotate ? fmt::format(" /Rotate {}", *page.rotate) : std::string();
    std::string crop = page.crop_box ? fmt::format(" /CropBox [{}]", *page.crop_box) : std::string();
    return fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [{}]{}{} /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents {} 0 R >>",
        page.media_box, crop, rotate, contents);
}

// Object bodies of the bookmarks, numbered from `base`, under outline root 5.
std::vector<std::string> bookmark_objects(const PdfRecipe& recipe, int base, int page_base) {
    std::vector<std::string> objects;
    int count = static_cast<int>(recipe.bookmarks.size());
    for (int i = 0; i < count; ++i) {
        const auto& bookmark = recipe.bookmarks[static_cast<std::size_t>(i)];
        std::string links;
        // Bookmarks form one chain of siblings under root 5, linked by /Prev and /Next, with no
        // nesting unless a loop is asked for.
        if (i > 0) links += fmt::format(" /Prev {} 0 R", base + i - 1);
        if (i + 1 < count) links += fmt::format(" /Next {} 0 R", base + i + 1);
        // Only the last bookmark gets this /Next, since the sibling /Next above stops one short of
        // it, so the chain closes into a cycle.
        if (i + 1 == count && recipe.outline_loop == OutlineLoop::LastLinksToFirst)
            links += fmt::format(" /Next {} 0 R", base);
        if (i == 0 && recipe.outline_loop == OutlineLoop::FirstIsOwnChild)
            links += fmt::format(" /First {0} 0 R /Last {0} 0 R /Count 1", base);
        // Page p's object is page_base + 2p, because each page is followed by its content stream.
        // With page_base 6, page 1 is object 8.
        std::string dest = bookmark.page < 0
                               ? std::string()
                               : fmt::format(" /Dest [{} 0 R /Fit]", page_base + 2 * bookmark.page);
        objects.push_back(
            fmt::format("<< /Title {} /Parent 5 0 R{}{} >>", literal(bookmark.title), links, dest));
    }
    return objects;
}

}  // namespace

std::string build_pdf(const PdfRecipe& recipe) {
    // Object numbers: 1 catalog, 2 pages, 3 font, 4 info, 5 outline root,
    // then per page a page and a content stream, then one per bookmark.
    std::vector<std::string> objects(5);
    int page_base = 6;
    // With 3 pages, the pages are objects 6, 8 and 10, their streams 7, 9 and 11, and the
    // bookmarks start at 12.
    int bookmark_base = page_base + 2 * static_cast<int>(recipe.pages.size());
    std::string kids;
    for (std::size_t i = 0; i < recipe.pages.size(); ++i) {
        const auto& page = recipe.pages[i];
        int page_id = page_base + 2 * static_cast<int>(i);
        kids += fmt::format("{} 0 R ", page_id);
        std::string content = content_stream(page);
        objects.push_back(page_object(page, page_id + 1));
        // /Length counts only the content; the newline before endstream is not part of the stream
        // data.
        objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    }
    bool has_outline = !recipe.bookmarks.empty();
    objects[0] = fmt::format("<< /Type /Catalog /Pages 2 0 R{} >>", has_outline ? " /Outlines 5 0 R" : "");
    objects[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} /Rotate {} >>", kids, recipe.pages.size(),
                             recipe.inherited_rotate);
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects[3] = recipe.title ? fmt::format("<< /Title {} >>", literal(*recipe.title)) : "<< >>";
    int count = static_cast<int>(recipe.bookmarks.size());
    // /First and /Last name the first and last bookmark objects, and /Count gives how many there
    // are. With no bookmarks, object 5 stays an empty dictionary that the catalog does not point
    // to.
    objects[4] = has_outline ? fmt::format("<< /Type /Outlines /First {} 0 R /Last {} 0 R /Count {} >>",
                                           bookmark_base, bookmark_base + count - 1, count)
                             : "<< >>";
    for (std::string& bookmark : bookmark_objects(recipe, bookmark_base, page_base))
        objects.push_back(std::move(bookmark));

    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    // Object numbers are the vector index plus one, so push order decides numbering. Each offset
    // is taken before its object is appended.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    std::size_t xref = out.size();
    // The xref has one free entry for object 0 plus one entry per object. Each entry is 20 bytes:
    // a ten-digit offset, a five-digit generation, the type letter, and a space and newline at the
    // end. /Size counts object 0 as well.
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (std::size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R /Info 4 0 R >>\nstartxref\n{}\n%%EOF\n",
                       objects.size() + 1, xref);
    return out;
}

std::filesystem::path write_temp_file(const std::string& name, const std::string& bytes) {
    // Each process gets its own directory, named by process id, so test processes running at once
    // do not overwrite each other's files. Within one process, a reused name replaces the earlier
    // file.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("pv-engine-tests-{}", ::getpid());
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::filesystem::path write_pdf(const std::string& name, const PdfRecipe& recipe) {
    return write_temp_file(name, build_pdf(recipe));
}

}  // namespace pdf_viewer::engine::testing
