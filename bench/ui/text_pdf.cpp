/*
 * Builds a complete uncompressed PDF as a string. Object 1 is the catalog and object 2 is the page
 * tree. Page p uses object 3+2p for its page and 4+2p for its content stream, and the shared
 * Helvetica font comes last. While the objects are written, each one's byte offset is recorded for
 * the xref table and trailer.
 */
#include "bench/ui/text_pdf.h"

#include <vector>

#include <fmt/format.h>

namespace bench {

std::string text_pdf(int pages, int lines) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    // For example, with 2 pages the page objects are 3 and 5, their contents are 4 and 6, and the
    // font is 7.
    const int font = 3 + 2 * pages;
    for (int p = 0; p < pages; ++p) kids += fmt::format("{} 0 R ", 3 + 2 * p);
    objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages));
    for (int p = 0; p < pages; ++p) {
        // The ' operator moves down by the 12-point leading before it shows text, so the first
        // line's baseline lands at 728, not 740.
        std::string content = "BT /F1 10 Tf 12 TL 60 740 Td\n";
        for (int l = 0; l < lines; ++l)
            content += fmt::format("(Page {} line {}: the keeper climbed the iron stair and set the wick alight.) '\n",
                                   p + 1, l + 1);
        content += "ET";
        objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R "
                                      "/Resources << /Font << /F1 {} 0 R >> >> >>",
                                      4 + 2 * p, font));
        // /Length is the content's byte size, not counting the newlines that surround it inside
        // stream and endstream.
        objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    }
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const std::size_t xref = out.size();
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    // Each entry is a 10-digit zero-padded offset, which makes every xref row 20 bytes including
    // its trailing space and newline.
    for (std::size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
    return out;
}

}  // namespace bench
