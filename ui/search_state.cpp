/*
 * Keeps search results per page in `searched`, each entry recording the layer pointer and
 * character count it was found with. search_changed_pages re-searches only the pages whose entry
 * no longer matches the lookup. flatten then rebuilds `results` in page order, up to the cap, and
 * every rebuild bumps `generation`. run_search starts from scratch, refresh_search updates in
 * place and keeps the current hit when it is still found, and search_outdated reports staleness
 * without searching.
 */
#include "ui/search_state.h"

#include <algorithm>

#include <fmt/format.h>
#include "engine/find_matches.h"
#include "platform/ui/text_break.h"

namespace pdf_viewer::ui {
namespace {

// The index of the first character whose byte offset is at or after `offset`.
std::size_t char_index_at(const engine::TextLayer& layer, std::size_t offset) {
    // Binary search, so it relies on `chars` being sorted by byte offset. It returns chars.size()
    // when no character lies at or after `offset`.
    auto it = std::lower_bound(layer.chars.begin(), layer.chars.end(), offset,
                               [](const engine::TextChar& c, std::size_t at) { return c.offset < at; });
    return static_cast<std::size_t>(it - layer.chars.begin());
}

// The results: every searched page's hits in page order, cut at the cap.
void flatten(SearchState& search) {
    search.results.clear();
    // std::map iterates pages in ascending order, so results come out by page and then in each
    // page's hit order.
    for (const auto& [page, searched] : search.searched) {
        for (const SearchHit& hit : searched.hits) {
            // Hits past the cap stay in `searched` but do not reach `results`.
            if (search.results.size() == kMaxSearchResults) return;
            search.results.push_back(hit);
        }
    }
}

bool searched_with(const SearchState& search, std::uint32_t page, const engine::TextLayer* layer) {
    auto found = search.searched.find(page);
    // A page that was never searched matches only while its text is still unknown.
    if (found == search.searched.end()) return layer == nullptr;
    // A match needs both the same pointer and the same character count.
    return found->second.layer == layer && (!layer || found->second.chars == layer->chars.size());
}

// Searches the pages whose layer differs from the one searched; drops pages
// past the end. Returns whether any page's hits changed.
bool search_changed_pages(SearchState& search, std::size_t page_count, const PageTextLookup& text) {
    const std::string query = search.query();
    bool changed = false;
    // Pages past the new page count are dropped, and dropping any counts as a change.
    const bool dropped = std::erase_if(search.searched, [&](const auto& entry) { return entry.first > page_count; }) > 0;
    for (std::uint32_t page = 1; page <= page_count; ++page) {
        const engine::TextLayer* layer = text(page);
        if (searched_with(search, page, layer)) continue;
        auto found = search.searched.find(page);
        // A page whose text is now unknown loses its entry; this counts as a change only if that
        // entry had hits.
        if (!layer) {
            if (found != search.searched.end()) {
                changed = changed || !found->second.hits.empty();
                search.searched.erase(found);
            }
            continue;
        }
        // An empty query still records the layer with no hits, so the page is not searched again
        // until its layer changes.
        auto hits = query.empty() ? std::vector<SearchHit>{}
                                  : find_on_page(*layer, page, query, search.whole_word, search.match_case);
        // Any re-searched page that has hits now, or had hits before, counts as a change, even if
        // the hits are equal.
        changed = changed || !hits.empty() || (found != search.searched.end() && !found->second.hits.empty());
        search.searched[page] = {layer, layer->chars.size(), std::move(hits)};
    }
    return changed || dropped;
}

}  // namespace

SearchState::SearchState() { field.set_placeholder(std::string(kSearchPlaceholder)); }

std::string SearchState::query() const { return std::string(kesa_ui::text_break::trim_white_space(field.text())); }

const SearchHit* SearchState::current_hit() const {
    return current < results.size() ? &results[current] : nullptr;
}

std::vector<SearchHit> find_on_page(const engine::TextLayer& layer, std::uint32_t page, std::string_view query,
                                    bool whole_word, bool match_case, std::size_t limit) {
    engine::FindOptions options;
    options.whole_word = whole_word ? engine::WholeWord::Yes : engine::WholeWord::No;
    options.case_sensitive = match_case ? engine::CaseSensitive::Yes : engine::CaseSensitive::No;
    options.limit = limit;
    std::vector<SearchHit> hits;
    for (const engine::TextMatch& match : engine::find_matches(layer.text, query, options)) {
        // Matches are byte offsets into layer.text; they become character indices. A match that
        // covers no character start gives an empty range and is dropped.
        const std::size_t first = char_index_at(layer, match.start);
        const std::size_t end = char_index_at(layer, match.end);
        if (end > first) hits.push_back({page, first, end - first});
    }
    return hits;
}

std::optional<std::uint32_t> run_search(SearchState& search, std::size_t page_count, const PageTextLookup& text) {
    // Clearing forces every page to be searched with the current query and options.
    search.searched.clear();
    search.current = 0;
    search_changed_pages(search, page_count, text);
    flatten(search);
    ++search.generation;
    if (search.results.empty()) return std::nullopt;
    return search.results.front().page;
}

std::optional<std::uint32_t> refresh_search(SearchState& search, std::size_t page_count,
                                            const PageTextLookup& text) {
    // With no page changed, the results, current index and generation are left untouched.
    if (!search_changed_pages(search, page_count, text)) return std::nullopt;
    const bool had_hits = !search.results.empty();
    // Copies the current hit before flatten overwrites `results`.
    const std::optional<SearchHit> current =
        search.current_hit() ? std::optional<SearchHit>(*search.current_hit()) : std::nullopt;
    flatten(search);
    ++search.generation;
    search.current = 0;
    if (current) {
        auto same = std::find(search.results.begin(), search.results.end(), *current);
        // The same hit, compared by value, keeps its place as current; otherwise the first hit
        // becomes current.
        if (same != search.results.end()) search.current = static_cast<std::size_t>(same - search.results.begin());
    }
    // A page is returned only when the results went from none to some.
    if (had_hits || search.results.empty()) return std::nullopt;
    return search.results.front().page;
}

bool search_outdated(const SearchState& search, std::size_t page_count, const PageTextLookup& text) {
    // rbegin gives the highest searched page; any page past the count means the search is stale.
    if (!search.searched.empty() && search.searched.rbegin()->first > page_count) return true;
    for (std::uint32_t page = 1; page <= page_count; ++page)
        if (!searched_with(search, page, text(page))) return true;
    return false;
}

void clear_results(SearchState& search) {
    search.searched.clear();
    search.results.clear();
    search.current = 0;
    ++search.generation;
}

std::optional<std::uint32_t> step(SearchState& search, bool forward) {
    const std::size_t n = search.results.size();
    if (n == 0) return std::nullopt;
    // Wraps both ways: with 5 hits, stepping back from 0 gives 4 and stepping forward from 4 gives
    // 0.
    search.current = forward ? (search.current + 1) % n : (search.current + n - 1) % n;
    return search.results[search.current].page;
}

std::string counter_long(const SearchState& search) {
    if (search.query().empty()) return {};
    if (search.results.empty()) return std::string(kNoMatches);
    // Shown 1-based: current 0 of 12 hits reads "1 of 12 matches".
    return fmt::format("{} of {} matches", search.current + 1, search.results.size());
}

std::string counter_short(const SearchState& search) {
    if (search.query().empty()) return {};
    if (search.results.empty()) return "0";
    return fmt::format("{}/{}", search.current + 1, search.results.size());
}

}  // namespace pdf_viewer::ui
