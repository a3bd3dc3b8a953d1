#pragma once
// What the published resources are built from: a plain copy of the view and
// the review, taken by the application when another program asks. Building
// resources reads nothing else, so they can be tested without a window.
// Thread: any; a plain value.

#include <cstdint>
#include <string>
#include <vector>

#include "document/page_plan_entry.h"
#include "document/projections.h"
#include "engine/outline_entry.h"

namespace pdf_viewer::actions {

struct SearchSnapshot {
    std::string query;  // as typed in the search field
    std::string key;    // the query normalised for search
    bool whole_word = false;
    bool case_sensitive = false;
    std::vector<std::uint64_t> hit_pages;  // the 1-based page of each hit, in result order
};

struct ViewSnapshot {
    std::string doc;    // the document identifier (see document_id)
    std::string title;  // the document title
    std::uint64_t current_page = 1;
    std::uint64_t page_count = 0;              // 0 while no document is shown
    std::vector<document::PagePlanEntry> plan;  // in page order
    document::Projections review;
    SearchSnapshot search;
    std::vector<engine::OutlineEntry> outline;

    // What new notes and signatures are made with.
    std::string author;                  // the current author
    std::string marker_color = "yellow";  // colour name of the marker tool
    std::string today;                   // UTC date, YYYY-MM-DD
    double page_width = 612.0;           // the current page, in points
    double page_height = 792.0;
};

}  // namespace pdf_viewer::actions
