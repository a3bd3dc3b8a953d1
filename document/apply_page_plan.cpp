// Page-plan actions: duplicate, import, delete (with tombstone) and move.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "document/apply_steps.h"
#include "document/page_plan.h"
#include "document/schema.h"

namespace pdf_viewer::document::apply {
namespace {

constexpr std::size_t kMaxImportPages = 512;
constexpr std::size_t kMaxImportIdBytes = 160;

std::optional<PagePlanEntry> find_entry(const crdt::Document& doc, std::string_view id) {
    for (auto& entry : read_page_plan(doc))
        if (entry.id == id) return std::move(entry);
    return std::nullopt;
}

// The ids of every map in the plan list, readable or not.
std::unordered_set<std::string> stored_plan_ids(const crdt::Document& doc, crdt::ObjId plan) {
    std::unordered_set<std::string> ids;
    const std::size_t n = doc.length(plan);
    for (std::size_t i = 0; i < n; ++i)
        if (auto map = map_at(doc, plan, i))
            if (auto id = get_text(doc, *map, key::kId)) ids.insert(std::move(*id));
    return ids;
}

bool insert_entry(crdt::Document& doc, crdt::ObjId plan, std::size_t index, const PagePlanEntry& entry) {
    auto map = doc.insert_object(plan, index, crdt::ObjKind::Map);
    if (!map) return false;
    write_page_plan_entry(doc, *map, entry);
    return true;
}

bool acceptable_import(const ImportPages& a) {
    if (a.pages.empty() || a.pages.size() > kMaxImportPages) return false;
    return std::all_of(a.pages.begin(), a.pages.end(), [](const PagePlanEntry& e) {
        return !e.id.empty() && e.id.size() <= kMaxImportIdBytes && e.imported &&
               valid_imported_page(*e.imported);
    });
}

// Deletes the annotations bound to a deleted plan entry, with their comments.
// Equivalent to deleting, in document order, each annotation whose first map
// with its id is bound to the entry: for one id that removes the leading run
// of its maps that are bound, and stops at the first one that is not.
void delete_bound_annotations(crdt::Document& doc, std::string_view entry_id) {
    auto list = ensure_root_list(doc, kAnnotationsKey);
    if (!list) return;
    std::unordered_map<std::string, bool> in_leading_run;  // annotation id -> still matching
    std::unordered_set<std::string> deleted_ids;
    std::vector<std::size_t> doomed;
    const std::size_t n = doc.length(*list);
    for (std::size_t i = 0; i < n; ++i) {
        auto map = map_at(doc, *list, i);
        if (!map) continue;
        auto id = get_text(doc, *map, key::kId);
        if (!id) continue;
        auto [it, first] = in_leading_run.try_emplace(*id, true);
        if (!it->second) continue;
        if (get_text(doc, *map, key::kPageId) == entry_id) {
            doomed.push_back(i);
            deleted_ids.insert(*id);
        } else {
            it->second = false;
        }
    }
    for (auto i = doomed.rbegin(); i != doomed.rend(); ++i) (void)doc.delete_at(*list, *i);

    auto comments = ensure_root_list(doc, kCommentsKey);
    if (!comments || deleted_ids.empty()) return;
    for (std::size_t i = doc.length(*comments); i-- > 0;) {
        auto map = map_at(doc, *comments, i);
        if (!map) continue;
        auto anno = get_text(doc, *map, key::kAnno);
        if (anno && deleted_ids.contains(*anno)) (void)doc.delete_at(*comments, i);
    }
}

}  // namespace

void delete_maps_where(crdt::Document& doc, crdt::ObjId list, std::string_view k, std::string_view value) {
    for (std::size_t i = doc.length(list); i-- > 0;) {
        auto map = map_at(doc, list, i);
        if (map && get_text(doc, *map, k) == value) (void)doc.delete_at(list, i);
    }
}

void duplicate_page(crdt::Document& doc, const DuplicatePagePlan& a) {
    auto plan = ensure_root_list(doc, kPagePlanKey);
    if (!plan) return;
    if (is_tombstoned(doc, a.new_id) || find_by_id(doc, *plan, a.new_id)) return;
    auto index = find_by_id(doc, *plan, a.id);
    if (!index) return;
    // The sender saw this source; if a collaborator changed it meanwhile the
    // copy would not be what the user asked for.
    auto entry = find_entry(doc, a.id);
    if (!entry || entry->source_page != a.source_page || entry->imported != a.imported) return;
    insert_entry(doc, *plan, *index + 1, PagePlanEntry{a.new_id, a.source_page, a.imported});
}

void import_pages(crdt::Document& doc, const ImportPages& a) {
    if (!acceptable_import(a)) return;
    auto plan = ensure_root_list(doc, kPagePlanKey);
    if (!plan) return;
    const auto stored = stored_plan_ids(doc, *plan);
    std::unordered_set<std::string_view> incoming;
    for (const auto& entry : a.pages) {
        if (stored.contains(entry.id) || is_tombstoned(doc, entry.id)) return;
        if (!incoming.insert(entry.id).second) return;
    }
    std::size_t position = doc.length(*plan);
    if (a.after_id)
        if (auto anchor = find_by_id(doc, *plan, *a.after_id)) position = *anchor + 1;
    for (const auto& entry : a.pages) {
        if (!insert_entry(doc, *plan, position, entry)) return;
        ++position;
    }
}

void delete_page(crdt::Document& doc, const DeletePagePlan& a) {
    // Bind items to their entries first, so the ones on this page go with it
    // and the others keep their page when positions shift.
    backfill_page_ids(doc);
    auto plan = ensure_root_list(doc, kPagePlanKey);
    if (!plan) return;
    if (read_page_plan(doc).size() < 2) return;  // the last page is never deleted

    auto tombstones = find_map(doc, crdt::kRoot, kTombstonesKey);
    if (!tombstones) {
        auto created = doc.put_object(crdt::kRoot, kTombstonesKey, crdt::ObjKind::Map);
        if (created) tombstones = *created;
    }
    if (tombstones) (void)doc.put(*tombstones, a.id, true);

    delete_maps_where(doc, *plan, key::kId, a.id);
    delete_bound_annotations(doc, a.id);
    for (std::string_view root_key : {kCommentsKey, kSignaturesKey})
        if (auto list = ensure_root_list(doc, root_key)) delete_maps_where(doc, *list, key::kPageId, a.id);
}

void move_page(crdt::Document& doc, const MovePagePlan& a) {
    auto plan = ensure_root_list(doc, kPagePlanKey);
    if (!plan || !find_by_id(doc, *plan, a.id)) return;
    auto entry = find_entry(doc, a.id);
    if (!entry) return;
    // Every copy goes: concurrent moves may have left several maps with this id.
    delete_maps_where(doc, *plan, key::kId, a.id);
    std::size_t position = 0;
    if (a.after_id)
        if (auto anchor = find_by_id(doc, *plan, *a.after_id)) position = *anchor + 1;
    insert_entry(doc, *plan, position, *entry);
}

}  // namespace pdf_viewer::document::apply
