#pragma once
// One entry of the page plan: which page of which file is shown at a position.
// Plain values, copied freely between the UI thread and the PDF worker.

#include <cstdint>
#include <optional>
#include <string>

namespace pdf_viewer::document {

// A page that came from an imported file, stored in the blob store by content.
struct ImportedPage {
    std::string hash;                // 64 lower-case hex digits: blob store content hash
    std::string kind;                // "pdf" or "image"
    std::uint64_t page = 1;          // 1-based page in the imported file
    std::uint32_t width_milli = 0;   // page width in thousandths of a point
    std::uint32_t height_milli = 0;  // page height in thousandths of a point

    bool operator==(const ImportedPage&) const = default;
};

struct PagePlanEntry {
    std::string id;                         // stable plan entry id, unique within the plan
    std::uint64_t source_page = 1;          // 1-based page in the source file
    std::optional<ImportedPage> imported;   // absent for pages of the opened PDF

    bool operator==(const PagePlanEntry&) const = default;
};

}  // namespace pdf_viewer::document
