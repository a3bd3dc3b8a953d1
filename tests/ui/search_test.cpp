/*
 * Tests page search over synthetic text layers. find_on_page covers single-page matching rules.
 * SearchState, with run_search, refresh_search and step, covers results across pages, the counters
 * and the current hit. layout_search_bar covers what fits a given width, and region copy covers
 * the mapping from page points to picture pixels. Page texts come through a lookup callback, so
 * tests can add or drop pages between searches.
 */
#include <gtest/gtest.h>

#include <map>

#include <unicode/utf8.h>

#include "platform/ui/text_renderer.h"
#include "ui/region_copy.h"
#include "ui/search_bar.h"
#include "ui/search_state.h"

namespace pdf_viewer::ui {
namespace {

// A layer with one entry per code point of `text`, boxes 6 points wide in a row.
engine::TextLayer layer_of(std::string_view text) {
    // Each code point gets a 6 × 12 box at y 100, starting at x 72, along with the byte offset
    // where it starts and its code point value.
    engine::TextLayer layer;
    layer.text = std::string(text);
    double x = 72;
    for (int32_t i = 0; i < static_cast<int32_t>(text.size());) {
        // The offset is taken before U8_NEXT, which advances i past the whole UTF-8 sequence, so
        // "é" yields one entry at its first byte.
        const auto offset = static_cast<std::uint64_t>(i);
        UChar32 c = 0;
        U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
        layer.chars.push_back({x, 100, 6, 12, offset, static_cast<std::uint32_t>(c)});
        x += 6;
    }
    return layer;
}

std::string repeated(std::string_view word, int times) {
    std::string out;
    // Every word is followed by a space, so "word" repeated 300 times gives 300 separate matches.
    for (int i = 0; i < times; ++i) (out += word) += ' ';
    return out;
}

// Pages whose texts a test hands over page by page.
struct Pages {
    std::map<std::uint32_t, engine::TextLayer> layers;
    // The lambda keeps `this`, so the Pages must outlive the lookup. It returns nullptr for pages
    // without text, and entries added to the map later are seen by the same lookup.
    PageTextLookup lookup() {
        return [this](std::uint32_t page) -> const engine::TextLayer* {
            auto it = layers.find(page);
            return it == layers.end() ? nullptr : &it->second;
        };
    }
};

TEST(FindOnPage, OptionsAndQueriesGiveCharacterRanges) {
    struct Case {
        std::string_view text, query;
        bool whole_word, match_case;
        std::vector<SearchHit> hits;
    };
    // Hits are {page, start, length} in characters. Queries are trimmed, and a blank query finds
    // nothing. Whole word rejects "the" inside "other" and "thesis". Matches don't overlap, so
    // "aa" in "aaaa" starts at 0 and at 2.
    const std::vector<Case> cases = {
        {"the PDF file", "   ", false, false, {}},
        {"the PDF file", "pdf", false, false, {{1, 4, 3}}},
        {"the PDF file", "pdf", false, true, {}},
        {"the PDF file", "  PDF ", false, true, {{1, 4, 3}}},
        {"other the thesis", "the", true, false, {{1, 6, 3}}},
        {"other thesis", "the", true, false, {}},
        {"other thesis", "the", false, false, {{1, 1, 3}, {1, 6, 3}}},
        // Offsets are characters, not bytes: "é" and "ü" take two bytes each.
        {"Café über PDF", "pdf", false, false, {{1, 10, 3}}},
        {"Café über PDF", "ÜBER", false, false, {{1, 5, 4}}},
        {"aaaa", "aa", false, false, {{1, 0, 2}, {1, 2, 2}}},
    };
    for (const Case& c : cases) {
        const engine::TextLayer layer = layer_of(c.text);
        EXPECT_EQ(find_on_page(layer, 1, c.query, c.whole_word, c.match_case), c.hits)
            << "'" << c.query << "' in '" << c.text << "'";
    }
}

TEST(SearchState, CountersFollowQueryAndHits) {
    Pages pages;
    pages.layers[1] = layer_of("a pdf and another pdf");
    SearchState search;
    struct Case {
        std::string_view query;
        std::string long_form, short_form;
    };
    // A blank query shows no counter, and a query with no hits shows "No matches" or "0".
    // Otherwise the counter shows the current hit's 1-based position and the total.
    for (const Case& c : std::vector<Case>{{"", "", ""},
                                           {"   ", "", ""},
                                           {"zebra", "No matches", "0"},
                                           {"pdf", "1 of 2 matches", "1/2"}}) {
        search.field.set_text(c.query);
        run_search(search, 1, pages.lookup());
        EXPECT_EQ(counter_long(search), c.long_form) << c.query;
        EXPECT_EQ(counter_short(search), c.short_form) << c.query;
    }
    // The results of the last query, "pdf", remain.
    EXPECT_EQ(search.results.size(), 2u);
}

TEST(SearchState, ResultsStopAtFiveHundredAcrossPagesInPageOrder) {
    Pages pages;
    // Pages are inserted out of order to show that results still come back sorted by page.
    pages.layers[2] = layer_of(repeated("word", 300));
    pages.layers[1] = layer_of(repeated("word", 300));
    pages.layers[3] = layer_of(repeated("word", 10));
    SearchState search;
    search.field.set_text("word");
    // With 3 pages, page 1 gives 300 hits and page 2 fills the remaining 200 up to the cap of 500;
    // the return value is the page of the first hit.
    const auto first = run_search(search, 3, pages.lookup());
    EXPECT_EQ(first, 1u);
    ASSERT_EQ(search.results.size(), kMaxSearchResults);
    EXPECT_EQ(counter_long(search), "1 of 500 matches");
    EXPECT_TRUE(std::is_sorted(search.results.begin(), search.results.end(), [](const auto& a, const auto& b) {
        return a.page < b.page || (a.page == b.page && a.start < b.start);
    }));
    EXPECT_EQ(search.results.back().page, 2u);  // page 3's hits fall past the cap
}

TEST(SearchState, StepWrapsBothWays) {
    Pages pages;
    pages.layers[1] = layer_of("cat");
    pages.layers[4] = layer_of("cat cat");
    SearchState search;
    search.field.set_text("cat");
    // The results are one hit on page 1 and two on page 4, with the current hit at index 0.
    run_search(search, 4, pages.lookup());
    // Stepping back from index 0 wraps to index 2, which is on page 4.
    EXPECT_EQ(step(search, false), 4u);  // from the first to the last
    EXPECT_EQ(search.current, 2u);
    EXPECT_EQ(counter_short(search), "3/3");
    // Stepping forward from the last hit wraps to index 0, on page 1.
    EXPECT_EQ(step(search, true), 1u);
    EXPECT_EQ(search.current, 0u);

    SearchState empty;
    // With no results, step has no page to return.
    EXPECT_EQ(step(empty, true), std::nullopt);
}

TEST(SearchState, ArrivingTextsAddHitsAndKeepTheCurrentOne) {
    Pages pages;
    SearchState search;
    search.field.set_text("ship");
    // No page has text yet, so there is no page to go to.
    EXPECT_EQ(run_search(search, 3, pages.lookup()), std::nullopt);

    pages.layers[2] = layer_of("a ship and a ship");
    // The first refresh that finds hits returns their page.
    EXPECT_EQ(refresh_search(search, 3, pages.lookup()), 2u);  // the first hits: go there
    // This moves the current hit to the second "ship" on page 2.
    step(search, true);
    const SearchHit current = *search.current_hit();

    pages.layers[1] = layer_of("ships");
    // Page 1's "ships" matches because whole word is off, and its hit sorts before page 2's; the
    // current hit stays the same hit, although its index moves from 1 to 2.
    EXPECT_EQ(refresh_search(search, 3, pages.lookup()), std::nullopt);  // no jump once hits showed
    EXPECT_EQ(search.results.size(), 3u);
    EXPECT_EQ(*search.current_hit(), current);

    // Nothing changed: nothing is searched again.
    const std::uint64_t generation = search.generation;
    refresh_search(search, 3, pages.lookup());
    EXPECT_EQ(search.generation, generation);

    // A page dropped from the document takes its hits along.
    refresh_search(search, 1, pages.lookup());
    // With a page count of 1, page 2's two hits go, leaving only the one on page 1.
    EXPECT_EQ(search.results.size(), 1u);
}

TEST(SearchBarLayout, FormsAndHintFollowTheRoom) {
    kesa_ui::TextRenderer text;
    SearchState search;
    search.field.set_text("pdf");
    // Two hits on page 1, with the first one current.
    search.results = {{1, 0, 3}, {1, 5, 3}};
    const SearchBarSizes sizes;
    // The bar spans x 0..1400 and y 50..96.
    const SearchBarLayout wide = layout_search_bar(text, {0, 50, 1400, 96}, search, sizes);
    EXPECT_EQ(wide.counter, "1 of 2 matches");
    ASSERT_TRUE(wide.hint.has_value());
    // In a wide bar, the field starts 16 pixels in, is at most 520 wide, and leaves at least 14
    // pixels before the hint. The toggles run right to left from 16 pixels before the right edge,
    // with whole word outermost, and the counter sits left of them.
    EXPECT_DOUBLE_EQ(wide.field.x0, 16);
    EXPECT_LE(wide.field.width(), 520);
    EXPECT_LE(wide.field.x1 + 14, wide.hint->x0 + 1e-9);
    ASSERT_EQ(wide.toggles.size(), 2u);
    EXPECT_EQ(wide.toggles[0].option, SearchOption::WholeWord);
    EXPECT_DOUBLE_EQ(wide.toggles[0].rect.x1, 1400 - 16);
    EXPECT_LT(wide.toggles[1].rect.x1, wide.toggles[0].rect.x0);
    EXPECT_LT(wide.counter_rect.x1, wide.toggles[1].rect.x0);

    // Narrow: no hint; the field keeps its minimum and the counter shortens or goes.
    const SearchBarLayout narrow = layout_search_bar(text, {0, 50, 380, 96}, search, sizes);
    // At 380 wide, the field stays at least 150 wide and the counter takes its short form; at 300
    // wide, the counter is dropped.
    EXPECT_FALSE(narrow.hint.has_value());
    EXPECT_GE(narrow.field.width(), 150);
    EXPECT_EQ(narrow.counter, "1/2");
    const SearchBarLayout tiny = layout_search_bar(text, {0, 50, 300, 96}, search, sizes);
    EXPECT_TRUE(tiny.counter.empty());
}

TEST(RegionCopy, PixelsAreCutFromTheDoubleWidthPictureAndClampedToIt) {
    const engine::PageSize letter{612, 792};
    // A letter page, 612 points wide, is drawn at twice its width, 1224 pixels; a 30-point page
    // would give 60, which is raised to 96.
    EXPECT_EQ(region_bitmap_width(letter), 1224u);
    EXPECT_EQ(region_bitmap_width({30, 30}), 96u);
    EXPECT_EQ(region_bitmap_width({5000, 30}), 4080u);  // 4096 lowered to a multiple of 24
    struct Case {
        kesa_ui::Rect region;
        std::optional<PixelRect> pixels;
    };
    // With 1224 × 1584 pixels for 612 × 792 points, the scale is 2 both ways, so {100, 100, 200,
    // 150} becomes {200, 200, 400, 300}. Fractional edges round outward: 200.4 goes down to 200
    // and 399.8 up to 400. Past the edges, 700 × 2 = 1400 clamps to 1224 and 900 × 2 = 1800 clamps
    // to 1584. A region starting at x 1400 lies wholly right of 1224, so it has no pixels.
    const std::vector<Case> cases = {
        {{100, 100, 200, 150}, PixelRect{200, 200, 400, 300}},
        {{100.2, 100.2, 199.9, 149.9}, PixelRect{200, 200, 400, 300}},
        // Past the right and bottom edges: cut at the last column and row.
        {{600, 780, 700, 900}, PixelRect{1200, 1560, 1224, 1584}},
        // Before the left edge.
        {{-50, 10, 20, 20}, PixelRect{0, 20, 40, 40}},
        // Wholly off the page.
        {{700, 10, 800, 20}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(region_pixels(c.region, letter, 1224, 1584), c.pixels)
            << c.region.x0 << "," << c.region.y0 << " " << c.region.x1 << "," << c.region.y1;
}

}  // namespace
}  // namespace pdf_viewer::ui
