#pragma once
// The search bar's state and its search: the query field, the two options,
// the hits (page, first character, length) in page order and the current
// one. Hits come from each page's text layer; a page's hits are kept with
// the layer they were found in, so when texts arrive (or the pages change)
// only the pages whose layer changed are searched again.
// Thread: UI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_layer.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_input.h"

namespace pdf_viewer::ui {

inline constexpr std::size_t kMaxSearchResults = 500;
inline constexpr std::string_view kSearchPlaceholder = "Search document…";
inline constexpr std::string_view kNoMatches = "No matches";

// A hit: characters [start, start + length) of 1-based page `page`'s text layer.
struct SearchHit {
    std::uint32_t page = 1;
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const SearchHit&) const = default;
};

enum class SearchOption { WholeWord, MatchCase };

struct OptionTarget {
    kesa_ui::Rect rect;
    SearchOption option = SearchOption::WholeWord;
};

// The text layer of a 1-based page, or null while its text is unknown.
using PageTextLookup = std::function<const engine::TextLayer*(std::uint32_t page)>;

struct SearchState {
    SearchState();

    bool open = false;
    kesa_ui::TextInput field;
    bool focused = false;
    bool whole_word = false;
    bool match_case = false;
    std::vector<SearchHit> results;  // at most kMaxSearchResults, by page then start
    std::size_t current = 0;

    // What the hits were found with: per page, the layer searched and its hits.
    struct PageHits {
        const engine::TextLayer* layer = nullptr;
        std::size_t chars = 0;  // the layer's size, so a new layer at a freed one's address still differs
        std::vector<SearchHit> hits;
    };
    std::map<std::uint32_t, PageHits> searched;
    // Moves whenever the results change.
    std::uint64_t generation = 0;

    // The query as searched: the field's text trimmed of surrounding white space.
    std::string query() const;
    const SearchHit* current_hit() const;
};

// The hits of `query` on one page's text, as character ranges, at most `limit`.
std::vector<SearchHit> find_on_page(const engine::TextLayer& layer, std::uint32_t page, std::string_view query,
                                    bool whole_word, bool match_case, std::size_t limit = kMaxSearchResults);

// Searches every page of 1..page_count whose text is known, from scratch;
// the current hit becomes the first. Returns the first hit's page, if any.
std::optional<std::uint32_t> run_search(SearchState& search, std::size_t page_count, const PageTextLookup& text);

// Searches again only the pages whose text layer changed since they were
// searched (texts arrived, pages replaced); the current hit stays the same
// hit when it is still found. Returns the first hit's page when there were
// no hits before and now there are; nothing otherwise.
std::optional<std::uint32_t> refresh_search(SearchState& search, std::size_t page_count,
                                            const PageTextLookup& text);

// Whether some page's text layer differs from the one its hits were found in.
bool search_outdated(const SearchState& search, std::size_t page_count, const PageTextLookup& text);

// Drops the hits (the bar closed); the query and options stay.
void clear_results(SearchState& search);

// Moves the current hit forward or back, wrapping; the new hit's page, or
// nothing without hits.
std::optional<std::uint32_t> step(SearchState& search, bool forward);

// "{i} of {n} matches" / "i/n"; "No matches" / "0" for a query without
// hits; empty for an empty query.
std::string counter_long(const SearchState& search);
std::string counter_short(const SearchState& search);

}  // namespace pdf_viewer::ui
