// The search bar, go-to-result and copying, on real PDFs behind the frame harness.

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/ui/clipboard.h"
#include "platform/ui/search_catalog.h"
#include "tests/app/viewer_fixture.h"

namespace pdf_viewer::app::testing {
namespace {

using engine::testing::BuilderPage;
using engine::testing::PdfRecipe;

// The operation type that apply_operation receives together with the GoToSearchResult JSON below.
constexpr std::string_view kOperationType = "pdf_viewer.operation";

// `pages` Letter pages; each string becomes lines of 12-point text from the top.
PdfRecipe recipe_of(const std::vector<std::vector<std::string>>& pages) {
    // Clearing first makes the recipe hold exactly the given pages, whatever it started with.
    PdfRecipe recipe;
    recipe.pages.clear();
    for (const auto& lines : pages) {
        BuilderPage page;
        // Lines start at y 740 and step down 16 points each (740, 724, 708…), since PDF y grows
        // upward; all start at x 72 in 12-point text.
        double y = 740;
        for (const std::string& line : lines) {
            page.lines.push_back({72, y, 12, line});
            y -= 16;
        }
        recipe.pages.push_back(page);
    }
    return recipe;
}

void type(Viewer& v, std::string_view text) {
    // Each character is sent as its own key event, as a user typing it would.
    for (char c : text) v.key(std::string(1, c));
}

// Draws frames until the application settles (texts read, deferred work done).
void settle(Viewer& v) {
    // Capped at 20 seconds; if it does not settle, the harness's error message is attached to the
    // failure.
    const auto settled = v.harness().wait_for_visuals(std::chrono::seconds(20));
    EXPECT_TRUE(settled.has_value()) << settled.error().message;
}

kesa_ui::MemoryClipboard& clipboard(Viewer& v) {
    // An unchecked cast: the harness's state must hold a MemoryClipboard.
    return static_cast<kesa_ui::MemoryClipboard&>(v.harness().state().clipboard());
}

// Dereferences view_state_json's result without checking it.
nlohmann::json search_state(Viewer& v) { return nlohmann::json::parse(*v.app().view_state_json())["search"]; }

TEST(SearchBar, TypingSearchesEveryPageWithTheOptions) {
    Viewer v(recipe_of({{"A pdf about PDF files."}, {"Nothing here."}, {"The last pdf, and pdfs."}}));
    v.key("f", kesa_ui::kModCtrl);
    ASSERT_TRUE(v.app().search().open);
    ASSERT_TRUE(v.app().search().focused);
    type(v, "PDF");
    settle(v);
    // Page 1 has "pdf" and "PDF", page 3 has "pdf" and "pdfs": four case-insensitive hits, none on
    // page 2.
    EXPECT_EQ(v.app().search().results.size(), 4u);  // without "Case", every "pdf" counts
    EXPECT_EQ(v.app().view().current_page, 1u);

    const ui::SearchState& search = v.app().search();
    // Finds the toggle in the last frame's hit map by its option value and clicks its centre; the
    // ASSERT inside returns only from the lambda.
    auto press_toggle = [&](ui::SearchOption option) {
        const auto toggle =
            v.app().last_frame().hits.rect_of(ui::HitKind::SearchOption, static_cast<std::uint32_t>(option));
        ASSERT_TRUE(toggle.has_value());
        v.click(toggle->centre());
        settle(v);
    };
    press_toggle(ui::SearchOption::MatchCase);
    // With MatchCase on, only page 1's "PDF" is left.
    EXPECT_EQ(search.results.size(), 1u);
    // The second press turns MatchCase off again, so WholeWord is tested on its own.
    press_toggle(ui::SearchOption::MatchCase);
    press_toggle(ui::SearchOption::WholeWord);
    EXPECT_EQ(search.results.size(), 3u);  // not inside "pdfs"
    // The view state reports the query, both options, the count and the current result index.
    EXPECT_EQ(search_state(v), nlohmann::json::parse(R"({"query":"PDF","whole_word":true,"case_sensitive":false,
                                                        "count":3,"current":0})"));

    // Escape closes the bar and drops the hits; opening again runs the kept query.
    v.click(v.app().last_frame().hits.rect_of(ui::HitKind::SearchField).value().centre());
    // The click on the field before this gives it focus, so Escape reaches the search bar.
    v.key("Escape");
    EXPECT_FALSE(search.open);
    EXPECT_TRUE(search.results.empty());
    // Reopening runs the kept query with WholeWord still on, so the three hits come back.
    v.key("f", kesa_ui::kModCtrl);
    settle(v);
    EXPECT_EQ(search.results.size(), 3u);
}

TEST(SearchBar, EnterStepsWithWrapAndResultsStopAtFiveHundred) {
    // 15 "ab " per line and 20 lines make 300 hits on each of the first two pages, plus one on
    // page 3: 601 in all.
    const std::string line = [] {
        std::string s;
        for (int i = 0; i < 15; ++i) s += "ab ";
        return s;
    }();
    const std::vector<std::string> lines(20, line);  // 300 hits a page
    Viewer v(recipe_of({lines, lines, {"ab"}}));
    v.key("f", kesa_ui::kModCtrl);
    type(v, "ab");
    settle(v);
    const ui::SearchState& search = v.app().search();
    // The list stops at 500: 300 from page 1 and 200 from page 2.
    ASSERT_EQ(search.results.size(), 500u);
    EXPECT_EQ(ui::counter_long(search), "1 of 500 matches");
    // The cap is reached on page 2, so page 3's hit is never listed.
    EXPECT_EQ(search.results.back().page, 2u);

    // Shift+Return steps back from result 0 and wraps to 499, the last kept result.
    v.key("Return", kesa_ui::kModShift);
    EXPECT_EQ(search.current, 499u);
    EXPECT_EQ(v.app().view().current_page, 2u);
    // Return steps forward from 499 and wraps to 0, back on page 1.
    v.key("Return");
    EXPECT_EQ(search.current, 0u);
    EXPECT_EQ(v.app().view().current_page, 1u);
}

TEST(SearchBar, APasteGoesIntoTheFieldAndSearches) {
    Viewer v;
    // The clipboard is filled before the bar opens, so Ctrl+V pastes into the freshly focused
    // field.
    clipboard(v).set_text("keeper");
    v.key("f", kesa_ui::kModCtrl);
    v.key("v", kesa_ui::kModCtrl);
    settle(v);
    EXPECT_EQ(v.app().search().field.text(), "keeper");
    EXPECT_EQ(v.app().search().results.size(), 1u);

    // What an input method commits replaces the selection and searches too.
    v.key("a", kesa_ui::kModCtrl);
    // Ctrl+A selected the whole field, so the commit replaces "keeper" instead of appending to it.
    v.send(kesa_ui::TextCommit{"night"});
    settle(v);
    EXPECT_EQ(v.app().search().field.text(), "night");
    EXPECT_EQ(v.app().search().results.size(), 1u);
}

TEST(GoToSearchResult, GoesToTheHitOrSaysItIsGone) {
    Viewer v(recipe_of({{"one"}, {"two"}, {"three note", "note"}}));
    // Builds a GoToSearchResult naming the query, its options, and the result index and page
    // expected for it, then applies it and settles.
    const auto go = [&](int index, int page) {
        const std::string op = nlohmann::json{{"GoToSearchResult",
                                               {{"query", "note"},
                                                {"whole_word", false},
                                                {"case_sensitive", false},
                                                {"index", index},
                                                {"page", page}}}}
                                   .dump();
        ASSERT_TRUE(v.app().apply_operation(kOperationType, op));
        settle(v);
    };
    // Sent before any page's text was read: it waits for the pages before the hit.
    go(1, 3);
    // Page 3 holds both hits for "note" ("three note" and "note"), so index 1 is the second hit on
    // page 3.
    EXPECT_EQ(v.app().search().current, 1u);
    EXPECT_EQ(v.app().view().current_page, 3u);
    EXPECT_NE(v.app().status_message(), "Find result is no longer available");

    // There is no third hit for index 2, and index 0 lies on page 3, not page 2: both fail to
    // match, and the bar stays open with the query.
    for (auto [index, page] : {std::pair{2, 3}, std::pair{0, 2}}) {
        go(index, page);
        EXPECT_EQ(v.app().status_message(), "Find result is no longer available") << index << " on " << page;
        EXPECT_TRUE(v.app().search().open);
        EXPECT_EQ(v.app().search().field.text(), "note");
    }
}

TEST(SearchCatalog, PublishesTheDocumentPagesAndFindResultsAndDropsStaleOnes) {
    Viewer v;
    settle(v);
    kesa_ui::SearchCatalog& catalog = v.harness().state().search_catalog();
    // The document's pages are published; three records match "pdf page".
    const auto pages = catalog.search("pdf page");
    EXPECT_EQ(pages.size(), 3u);
    for (const auto& r : pages) {
        EXPECT_EQ(r.app_label, "PDF Viewer");
        EXPECT_EQ(r.verb, "open");
    }
    // Only page 1's excerpt contains the phrase.
    EXPECT_EQ(catalog.search("keeper climbed").size(), 1u);  // page 1's excerpt

    // A search publishes its current hit as a find result, with its match number and page.
    v.app().search_for("stair");
    settle(v);
    const auto found = catalog.search("find result stair");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, "Find result for “stair”");
    EXPECT_EQ(found[0].subtitle, "Match 1 · page 1");
    EXPECT_TRUE(found[0].address.starts_with("pdf.search-result:")) << found[0].address;

    v.key("Escape");
    settle(v);
    // Closing the bar withdraws the find result from the catalog.
    EXPECT_TRUE(catalog.search("find result").empty());

    // A catalog that refuses: the status says so.
    v.harness().state().set_search_catalog(std::make_shared<kesa_ui::SearchCatalog>(2));
    v.app().search_for("keeper");
    settle(v);
    EXPECT_EQ(v.app().status_message(), "Search index unavailable: the search catalog is full (2 records)");
}

TEST(Copy, TheTrimmedSelectionGoesToTheClipboard) {
    Viewer v;
    const engine::TextLayer* layer = nullptr;
    v.lines_of(1);
    layer = v.app().session().text(1);
    // The layer must exist after lines_of(1) before its text is used.
    ASSERT_NE(layer, nullptr);
    const std::string& text = layer->text;
    // Maps a byte offset in the layer's text to the index of the char record at that offset, or
    // chars.size() if no record matches.
    auto char_of = [&](std::size_t offset) {
        for (std::size_t i = 0; i < layer->chars.size(); ++i)
            if (layer->chars[i].offset == offset) return i;
        return layer->chars.size();
    };
    const std::size_t keeper = char_of(text.find("keeper"));
    const std::size_t space = char_of(text.find(' '));
    // The line break between the first two lines: white space only.
    const std::size_t after_stop = char_of(text.find("stair.") + 5) + 1;
    const std::size_t before_he = char_of(text.find("He")) - 1;
    // Ensures the white-space range is not empty.
    ASSERT_GT(before_he, after_stop);

    struct Case {
        ui::CharRange range;
        std::optional<std::string> copied;
        std::optional<std::string> status;
    };
    // Ranges hold inclusive char indices: {keeper, keeper + 5} covers the six letters of "keeper",
    // and {space, keeper} covers " k".
    const std::vector<Case> cases = {
        {{space, keeper}, "k", "Copied 1 character"},  // the leading space is trimmed
        {{space, keeper + 5}, "keeper", "Copied 6 characters"},
        {{after_stop, before_he}, std::nullopt, std::nullopt},  // white space only: nothing
    };
    for (const Case& c : cases) {
        // Resetting the clipboard and the status before each case lets a copy that does nothing
        // leave both as they were, which the white-space case expects.
        clipboard(v).set_text("before");
        v.app().clear_status_message();
        v.app().select_text(1, c.range);
        v.key("c", kesa_ui::kModCtrl);
        EXPECT_EQ(clipboard(v).text(), c.copied.value_or("before")) << c.range.first;
        EXPECT_EQ(v.app().status_message(), c.status) << c.range.first;
    }

    // The selection toolbar's copy does the same.
    clipboard(v).set_text("before");
    v.app().select_text(1, {keeper, keeper + 5});
    // Draws a frame so the selection toolbar and its hit rect exist.
    v.frame();
    const auto copy = v.app().last_frame().hits.rect_of(ui::HitKind::HudCopy);
    ASSERT_TRUE(copy.has_value());
    v.click(copy->centre());
    EXPECT_EQ(clipboard(v).text(), "keeper");
}

TEST(Copy, ARegionPastThePageEdgeIsCutAtTheLastColumnOnceItsPictureArrives) {
    Viewer v;
    settle(v);
    // From (560, 100) to past the right edge; the picture is 1224 pixels wide.
    v.drag(v.at(1, 560, 100), v.at(1, 700, 150), 8, kesa_ui::kModShift);
    // The picture at that width is asked for (a fast worker may already have answered).
    const std::string asked = v.app().status_message().value_or("");
    // Either status passes, because the picture may arrive before this check.
    EXPECT_TRUE(asked == "Rendering selected region…" || asked.starts_with("Copied a ")) << asked;
    settle(v);
    const auto& image = clipboard(v).image();
    ASSERT_TRUE(image.has_value());
    // The picture is 1224 pixels for 612 points, so 2 pixels per point: x 560 maps to 1120 and the
    // cut at the last column leaves 104 pixels.
    EXPECT_EQ(image->width, 1224u - 1120u);
    // 50 points of height at 2 pixels per point is 100 pixels, give or take 2.
    EXPECT_NEAR(image->height, 100u, 2u);
    EXPECT_EQ(v.app().status_message(), fmt::format("Copied a {}×{} image region", image->width, image->height));
    // White paper.
    EXPECT_EQ(image->rgba[0], 255);
    EXPECT_EQ(image->rgba[3], 255);

    // A second copy finds the picture there; a drag under 3 units does nothing.
    v.app().clear_status_message();
    // The drag spans 2 units across, under the 3-unit threshold, so no copy happens and no status
    // appears.
    v.drag(v.at(1, 100, 100), v.at(1, 102, 150), 4, kesa_ui::kModShift);
    EXPECT_EQ(v.app().status_message(), std::nullopt);
    v.drag(v.at(1, 100, 100), v.at(1, 150, 150), 4, kesa_ui::kModShift);
    // 50 by 50 points at 2 pixels per point gives 100×100, cut from the picture already received.
    EXPECT_EQ(v.app().status_message(), "Copied a 100×100 image region");
}

}  // namespace
}  // namespace pdf_viewer::app::testing
