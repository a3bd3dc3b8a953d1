/*
 * Builds the display document for rasterised files: each listed page becomes a block-less page
 * that keeps its size and unreadable flag, and the first page's size becomes the default.
 */
#include "engine/display_document.h"

namespace pdf_viewer::engine {

DisplayDocument display_document_from_pages(std::string title, std::string byline,
                                             const std::vector<ListedPage>& pages) {
    DisplayDocument document;
    document.title = std::move(title);
    document.byline = std::move(byline);
    if (!pages.empty()) document.default_page_size = pages.front().size;
    document.pages.reserve(pages.size());
    for (const ListedPage& page : pages)
        document.pages.push_back(DisplayPage{page.size, {}, page.unreadable});
    return document;
}

}  // namespace pdf_viewer::engine
