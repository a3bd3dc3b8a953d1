#pragma once
// The pages the viewer shows, in display order: the shared page plan as the
// open document resolves it. Each page says where its content comes from.
// Thread: any; plain values, owned by the document session.

#include <cstddef>
#include <string>

#include "engine/page_geometry.h"

namespace pdf_viewer::ui {

enum class PageSource {
    Raster,           // a picture rendered by the PDF worker
    Blocks,           // content blocks of the display document (sample, fallback text pages)
    AwaitingContent,  // an imported page whose bytes have not arrived yet
    Unreadable,       // a page of the file that could not be read
};

struct ShownPage {
    engine::PageSize size{612, 792};  // points
    PageSource source = PageSource::Raster;
    std::size_t blocks_page = 0;      // for Blocks: the display document's page
    std::string entry_id;             // the plan entry shown here
};

}  // namespace pdf_viewer::ui
