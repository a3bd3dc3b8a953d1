#include "engine/display_document.h"

namespace pdf_viewer::engine {

DisplayDocument display_document_from_sizes(std::string title, std::string byline,
                                             const std::vector<PageSize>& sizes) {
    DisplayDocument document;
    document.title = std::move(title);
    document.byline = std::move(byline);
    if (!sizes.empty()) document.default_page_size = sizes.front();
    document.pages.reserve(sizes.size());
    for (const PageSize& size : sizes) document.pages.push_back(DisplayPage{size, {}});
    return document;
}

}  // namespace pdf_viewer::engine
