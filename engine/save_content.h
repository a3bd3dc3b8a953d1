#pragma once
// The review content a save draws into its pages: the projections of the
// shared review as the window shows them (positions in PDF points from each
// page's top-left corner, y downwards; pages are 1-based positions in the
// page plan) and the plan the window's pages were composed from. Plain
// values, shared read-only between the UI thread and the worker.

#include <vector>

#include "document/page_plan_entry.h"
#include "document/projections.h"

namespace pdf_viewer::engine {

struct SaveContent {
    std::vector<document::Annotation> annotations;  // document order
    std::vector<document::Comment> comments;        // thread order; a note's first comment is its text
    std::vector<document::Signature> signatures;    // document order
    std::vector<document::PagePlanEntry> plan;      // the composition the raster document shows
};

}  // namespace pdf_viewer::engine
