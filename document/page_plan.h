#pragma once
// The shared page plan: the ordered pages of the reviewed document, read from
// "page-plan", with deleted ids remembered in "page-plan-tombstones".
// Positions are 1-based and are what the rest of the program calls page
// numbers. Thread: the UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/page_plan_entry.h"
#include "platform/base/result.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::document {

inline constexpr std::string_view kSourceIdPrefix = "source-";
inline constexpr std::uint32_t kMaxPageMilli = 100'000'000;

// The plan in order. Skips elements that are not maps with a text "id" and an
// integer "source-page", imported entries missing a content key, "source-page"
// 0, tombstoned ids, invalid imported records and repeated ids (first wins).
std::vector<PagePlanEntry> read_page_plan(const crdt::Document& doc);

// 64 hex digits (either case), kind "pdf" or "image", page >= 1, both sizes
// in 1..100000000 thousandths of a point.
bool valid_imported_page(const ImportedPage& page);

// Id of the entry at 1-based position n; none for 0 or beyond the plan.
std::optional<std::string> page_id_at(const crdt::Document& doc, std::uint64_t position);
// 1-based position of the entry with that id.
std::optional<std::uint32_t> position_of(const crdt::Document& doc, std::string_view id);
bool is_tombstoned(const crdt::Document& doc, std::string_view id);

// Id-to-position lookups over one read of the plan, so a refresh of the
// projections reads the plan once instead of once per item.
class PlanIndex {
public:
    PlanIndex() = default;
    explicit PlanIndex(const std::vector<PagePlanEntry>& plan);
    // Moving keeps the ids' addresses (the vector's buffer moves); a copy
    // would leave the map pointing into the source, so there is none.
    PlanIndex(PlanIndex&&) = default;
    PlanIndex& operator=(PlanIndex&&) = default;
    PlanIndex(const PlanIndex&) = delete;
    PlanIndex& operator=(const PlanIndex&) = delete;
    std::optional<std::uint32_t> position_of(std::string_view id) const;
    // Id at a 1-based position, or null.
    const std::string* id_at(std::uint64_t position) const;

private:
    std::vector<std::string> m_ids;  // in plan order
    std::unordered_map<std::string_view, std::uint32_t> m_positions;  // views into m_ids
};

// Writes an entry's keys into an empty plan map. A refused scalar put is
// skipped; the remaining keys are still written.
void write_page_plan_entry(crdt::Document& doc, crdt::ObjId map, const PagePlanEntry& entry);

// Appends "source-1".."source-n" (n = max(page_count, 1)) once per document:
// stops at "page-plan-seeded", and a plan that already has a source entry is
// only marked seeded. Ids already present are not added again.
void seed_page_plan(crdt::Document& doc, std::uint64_t source_page_count);

// Binds every annotation, comment and signature that lacks a "page-id" to the
// plan entry at its "page" (1 when absent), when there is one.
void backfill_page_ids(crdt::Document& doc);

}  // namespace pdf_viewer::document
