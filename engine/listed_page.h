#pragma once

#include "engine/page_geometry.h"

namespace pdf_viewer::engine {

// One displayed page as the worker lists it after an open or a page plan.
//
// An unreadable page is one PDFium could not read (a damaged page object).
// The document still opens: the page keeps its place with a stand-in size
// (the nearest readable page's before it, else after it), a
// render of it yields no picture (RenderFailed with an empty message, as for
// any page without one) and its text layer is empty, so search skips it. The
// viewer draws it as a card saying the page could not be read and need not
// ask for its picture.
struct ListedPage {
    PageSize size;            // points, as displayed (rotation applied)
    bool unreadable = false;
};

}  // namespace pdf_viewer::engine
