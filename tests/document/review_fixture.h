/*
 * Inline builders shared by the document tests, which apply actions in order, read plan ids, make
 * seeded documents and fixed highlight, note and imported-page values, and look up raw root list
 * elements and their lengths.
 */
#pragma once
// Small builders shared by the document model tests.

#include <string>
#include <vector>

#include "document/apply_action.h"
#include "document/page_plan.h"
#include "document/projections.h"
#include "document/schema.h"

namespace pdf_viewer::document::testing {

inline void apply_all(crdt::Document& doc, const std::vector<PdfViewerAction>& actions) {
    // Actions are applied one at a time in vector order, so each one sees the effects of those
    // before it.
    for (const auto& action : actions) apply_action(doc, action);
}

inline std::vector<std::string> plan_ids(const crdt::Document& doc) {
    std::vector<std::string> ids;
    // Ids come in the order read_page_plan returns, which already leaves out entries the reader
    // rejects.
    for (const auto& entry : read_page_plan(doc)) ids.push_back(entry.id);
    return ids;
}

// A document whose plan is "source-1".."source-n".
inline crdt::Document seeded_document(std::uint64_t pages) {
    crdt::Document doc;
    seed_page_plan(doc, pages);
    return doc;
}

inline AddAnnotation highlight(std::string id, std::uint64_t page) {
    // Geometry, colour and author are fixed; only id and page vary between calls.
    return AddAnnotation{std::move(id), page, HighlightGeom{10, 20, 30, 40}, "green", "Ann"};
}

inline CreateNote note(std::string anno_id, std::string comment_id, std::uint64_t page, std::int64_t created = 101) {
    // created defaults to 101; comment_id names the comment the note starts, which later replies
    // in the merge tests refer to.
    return CreateNote{std::move(anno_id), std::move(comment_id), page, 5, 6, "blue", "Bo", created, "body"};
}

inline ImportedPage imported(std::uint64_t page = 1) {
    // A 64-character hash, the length the plan reader accepts, and a 612000 by 792000 size in the
    // milli units of the page width and height keys.
    return ImportedPage{std::string(64, 'c'), "pdf", page, 612000, 792000};
}

// The raw map of a root list element, for checks of stored keys.
inline crdt::ObjId element(const crdt::Document& doc, std::string_view root_key, std::size_t index) {
    // Both lookups are dereferenced, so the root list and a map at index must exist.
    return *map_at(doc, *find_list(doc, crdt::kRoot, root_key), index);
}

inline std::size_t root_length(const crdt::Document& doc, std::string_view root_key) {
    auto list = find_list(doc, crdt::kRoot, root_key);
    // Returns 0 when the root key holds no list.
    return list ? doc.length(*list) : 0;
}

}  // namespace pdf_viewer::document::testing
