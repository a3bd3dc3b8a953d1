#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/display_document.h"
#include "engine/listed_page.h"
#include "engine/outline_entry.h"
#include "engine/page_geometry.h"
#include "engine/protected_copy.h"

namespace pdf_viewer::engine {

// Which reader opened a document. Fallback documents are text-only: no
// pictures, no import, no save.
enum class Backend { Native, Fallback };

// What the UI learns from a successful open.
struct OpenResult {
    Backend backend = Backend::Native;
    std::string display_name;          // the file name, or "Document"
    DisplayDocument display;           // title, byline, pages, default page size
    std::string subject;               // Subject metadata; native only
    std::vector<ListedPage> page_list; // each slot's size and readability; native only
    std::vector<OutlineEntry> outline; // at most kMaxOutlineEntries; native only
    std::vector<std::string> page_texts; // extracted text per page; fallback only
    // How the file is protected (encrypted); none for a plain file. A save
    // protects its copy alike (copy_protection_for) or says it does not.
    std::optional<SourceProtection> protection;  // native only
};

}  // namespace pdf_viewer::engine
