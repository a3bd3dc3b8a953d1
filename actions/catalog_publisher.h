#pragma once
// Publishes the open document to the toolkit's search catalog: the document
// itself, its pages, outline entries, annotations, comments, replies,
// signatures and the current find results, each as a record addressed like
// its action resource, so the platform's search finds them and opens them.
// Thread: UI thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/projections.h"
#include "engine/outline_entry.h"
#include "platform/base/result.h"
#include "platform/ui/search_catalog.h"

namespace pdf_viewer::actions {

inline constexpr std::size_t kPageExcerptChars = 120;
inline constexpr std::string_view kDocumentActionLabel = "Open PDF document";

// The search bar's query and hits: the hit at position i is on page hit_pages[i].
struct CatalogFind {
    std::string query;
    std::string key;  // the query normalised for search
    std::vector<std::uint64_t> hit_pages;
};

struct CatalogInput {
    std::string doc;    // the document identifier (see document_id)
    std::string title;  // the document title
    std::vector<std::string> page_entries;  // plan entry ids, in page order
    std::vector<std::string_view> page_texts;  // each page's known text, empty while unknown; borrowed
    std::vector<engine::OutlineEntry> outline;
    document::Projections review;
    CatalogFind find;
};

// The records of `input`, in publication order.
std::vector<kesa_ui::SearchRecord> catalog_records(const CatalogInput& input);

// Upserts every record in order, appending each stored address to
// `published`; stops at the first refusal and returns it.
base::Status publish_catalog(kesa_ui::SearchCatalog& catalog, const CatalogInput& input,
                             std::vector<std::string>& published);

}  // namespace pdf_viewer::actions
