/*
 * Reads, validates, indexes and writes the shared page plan kept in a CRDT document.
 * read_page_plan filters the raw list into entries, and PlanIndex turns one such read into id and
 * position lookups. page_id_at and position_of read the plan again on every call. seed_page_plan
 * appends default source entries once per document, and backfill_page_ids binds items that lack a
 * page id to the entry at their stored page.
 */
#include "document/page_plan.h"

#include <unordered_set>

#include <fmt/format.h>

#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The imported record of a plan map, when it has a "content-hash".
// Returns false when the element must be skipped.
bool read_imported(const crdt::MapView& map, std::optional<ImportedPage>& out) {
    const std::string* hash = view_text(map, key::kContentHash);
    // No hash means a page of the opened PDF: this is success, with out left empty.
    if (!hash) return true;
    const std::string* kind = view_text(map, key::kContentKind);
    auto page = view_int(map, key::kContentPage);
    auto width = view_int(map, key::kPageWidthMilli);
    auto height = view_int(map, key::kPageHeightMilli);
    // A hash with any of the other four keys missing or unreadable drops the whole element.
    if (!kind || !page || !width || !height) return false;
    // Out-of-range values must not wrap into valid ones: anything negative
    // or beyond 32 bits becomes 0, which validation refuses.
    auto milli = [](std::int64_t v) -> std::uint32_t {
        return v < 0 || v > static_cast<std::int64_t>(UINT32_MAX) ? 0 : static_cast<std::uint32_t>(v);
    };
    // A negative page becomes 0 for the same reason; for example, a width of -5 or of 5000000000
    // becomes 0, and the element is later dropped.
    out = ImportedPage{*hash, *kind, *page < 0 ? 0 : static_cast<std::uint64_t>(*page), milli(*width),
                       milli(*height)};
    return true;
}

void put_or_skip(crdt::Document& doc, crdt::ObjId map, std::string_view k, crdt::Scalar value) {
    // A refused put skips only this key.
    (void)doc.put(map, k, std::move(value));
}

}  // namespace

bool valid_imported_page(const ImportedPage& page) {
    if (page.hash.size() != 64) return false;
    for (char c : page.hash)
        if (!is_hex_digit(c)) return false;
    if (page.kind != "pdf" && page.kind != "image") return false;
    return page.page >= 1 && page.width_milli >= 1 && page.width_milli <= kMaxPageMilli &&
           page.height_milli >= 1 && page.height_milli <= kMaxPageMilli;
}

std::vector<PagePlanEntry> read_page_plan(const crdt::Document& doc) {
    std::vector<PagePlanEntry> plan;
    const crdt::ListView list = root_list_view(doc, kPagePlanKey);
    auto tombstones_id = find_map(doc, crdt::kRoot, kTombstonesKey);
    const crdt::MapView tombstones = tombstones_id ? doc.map_view(*tombstones_id) : crdt::MapView();
    std::unordered_set<std::string_view> kept;  // views into the document, which this call does not change
    const std::size_t n = list.size();
    plan.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const crdt::MapView map = list.map(i);
        const std::string* id = view_text(map, key::kId);
        auto source_page = view_int(map, key::kSourcePage);
        // The checks run in this order so that a dropped element never claims its id: an earlier
        // tombstoned, invalid or malformed element does not shadow a later valid one with the same
        // id.
        if (!id || !source_page) continue;
        std::optional<ImportedPage> imported;
        if (!read_imported(map, imported)) continue;
        if (*source_page <= 0) continue;
        if (tombstones && tombstones.get(*id)) continue;
        if (imported && !valid_imported_page(*imported)) continue;
        if (!kept.insert(*id).second) continue;
        plan.push_back(PagePlanEntry{*id, static_cast<std::uint64_t>(*source_page), std::move(imported)});
    }
    return plan;
}

PlanIndex::PlanIndex(const std::vector<PagePlanEntry>& plan) {
    // All ids are stored before any view is taken, so m_ids never reallocates under the
    // string_views held by m_positions.
    m_ids.reserve(plan.size());
    for (const auto& entry : plan) m_ids.push_back(entry.id);
    m_positions.reserve(m_ids.size());
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        m_positions.emplace(m_ids[i], static_cast<std::uint32_t>(i + 1));
}

std::optional<std::uint32_t> PlanIndex::position_of(std::string_view id) const {
    auto it = m_positions.find(id);
    if (it == m_positions.end()) return std::nullopt;
    return it->second;
}

const std::string* PlanIndex::id_at(std::uint64_t position) const {
    if (position == 0 || position > m_ids.size()) return nullptr;
    return &m_ids[position - 1];
}

std::optional<std::string> page_id_at(const crdt::Document& doc, std::uint64_t position) {
    // Reads and filters the whole plan on each call, so use PlanIndex for repeated lookups.
    auto plan = read_page_plan(doc);
    if (position == 0 || position > plan.size()) return std::nullopt;
    return std::move(plan[position - 1].id);
}

std::optional<std::uint32_t> position_of(const crdt::Document& doc, std::string_view id) {
    auto plan = read_page_plan(doc);
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].id == id) return static_cast<std::uint32_t>(i + 1);
    return std::nullopt;
}

bool is_tombstoned(const crdt::Document& doc, std::string_view id) {
    auto tombstones = find_map(doc, crdt::kRoot, kTombstonesKey);
    // Looks at the raw tombstone map, not the filtered plan.
    return tombstones && doc.get(*tombstones, id).has_value();
}

void write_page_plan_entry(crdt::Document& doc, crdt::ObjId map, const PagePlanEntry& entry) {
    put_or_skip(doc, map, key::kId, entry.id);
    put_or_skip(doc, map, key::kSourcePage, static_cast<std::int64_t>(entry.source_page));
    if (!entry.imported) return;
    const ImportedPage& p = *entry.imported;
    put_or_skip(doc, map, key::kContentHash, p.hash);
    put_or_skip(doc, map, key::kContentKind, p.kind);
    put_or_skip(doc, map, key::kContentPage, static_cast<std::int64_t>(p.page));
    put_or_skip(doc, map, key::kPageWidthMilli, static_cast<std::int64_t>(p.width_milli));
    put_or_skip(doc, map, key::kPageHeightMilli, static_cast<std::int64_t>(p.height_milli));
}

void seed_page_plan(crdt::Document& doc, std::uint64_t source_page_count) {
    auto list = ensure_root_list(doc, kPagePlanKey);
    auto meta = ensure_meta(doc);
    if (!list || !meta) return;
    // Once the flag is set, the plan is never seeded again, even if its entries are later removed.
    if (get_flag(doc, *meta, kPlanSeededKey).value_or(false)) return;
    auto plan = read_page_plan(doc);
    bool has_source_entry = false;
    std::unordered_set<std::string> ids;
    for (auto& entry : plan) {
        // Any entry without an imported record is a source entry; defaults are added only when
        // there is none.
        has_source_entry = has_source_entry || !entry.imported;
        ids.insert(std::move(entry.id));
    }
    if (!has_source_entry) {
        // A count of 0 still seeds one entry. Example: with count 3 and a plan holding only an
        // imported entry with id "source-2", this appends "source-1" and "source-3" at the end.
        const std::uint64_t count = std::max<std::uint64_t>(source_page_count, 1);
        for (std::uint64_t k = 1; k <= count; ++k) {
            std::string id = fmt::format("{}{}", kSourceIdPrefix, k);
            if (ids.contains(id)) continue;
            auto map = doc.insert_object(*list, doc.length(*list), crdt::ObjKind::Map);
            // A failed insert returns before the flag is written, so the next call runs again.
            // Entries already appended then count as source entries, and that call only sets the
            // flag.
            if (!map) return;
            write_page_plan_entry(doc, *map, PagePlanEntry{std::move(id), k, std::nullopt});
        }
    }
    put_or_skip(doc, *meta, kPlanSeededKey, true);
}

void backfill_page_ids(crdt::Document& doc) {
    std::optional<PlanIndex> index;  // read lazily: most frames find nothing to bind
    for (std::string_view root_key : {kAnnotationsKey, kCommentsKey, kSignaturesKey}) {
        auto list = ensure_root_list(doc, root_key);
        if (!list) continue;
        const std::size_t n = doc.length(*list);
        for (std::size_t i = 0; i < n; ++i) {
            auto map = map_at(doc, *list, i);
            if (!map || get_text(doc, *map, key::kPageId)) continue;
            // The plan is read at most once per call. Writing "page-id" does not change the plan,
            // so the index stays current for every later item.
            if (!index) index.emplace(read_page_plan(doc));
            // An absent page counts as 1. A page of 0 or less is left unbound, as is a page past
            // the plan's end, where id_at yields null.
            const std::int64_t page = get_int(doc, *map, key::kPage).value_or(1);
            if (page <= 0) continue;
            if (const std::string* id = index->id_at(static_cast<std::uint64_t>(page)))
                put_or_skip(doc, *map, key::kPageId, *id);
        }
    }
}

}  // namespace pdf_viewer::document
