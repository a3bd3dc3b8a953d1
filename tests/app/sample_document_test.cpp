/*
 * Checks the built-in sample document: its metadata, per-page block counts and spacer heights, the
 * order of headings and what follows each, the outline's page targets, and how the pages lay out
 * at zoom 1 against the margins and the demo review's marks. sample() builds the document once and
 * every test reads that shared copy. text_blocks() flattens it to the blocks that carry text, so
 * positions such as blocks[i + 1] skip spacers and rules. laid_out_pages() and line_tops() turn
 * the pages into laid-out text and the tops of its lines, which the geometry tests compare the
 * demo highlights, note and signature against.
 */
#include "app/sample_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/text_renderer.h"
#include "ui/page_content.h"

namespace pdf_viewer::app {
namespace {

using engine::BlockKind;
using engine::ContentBlock;

// A function-local static, built on the first call and shared by every test in the binary, so
// tests only read it and never change it.
const SampleDocument& sample() {
    static const SampleDocument s = build_sample_document();
    return s;
}

bool is_text(const ContentBlock& b) {
    // Spacers and rules carry no text; every other kind counts as text, and the first test
    // requires each such block to have a non-empty string.
    return b.kind != BlockKind::Spacer && b.kind != BlockKind::Rule;
}

// Every block that is not a spacer or rule, across all pages, in order.
std::vector<ContentBlock> text_blocks() {
    std::vector<ContentBlock> out;
    for (const auto& page : sample().display.pages)
        for (const auto& block : page.blocks)
            if (is_text(block)) out.push_back(block);
    return out;
}

TEST(SampleDocument, DescribesTheKesaOverview) {
    const SampleDocument& s = sample();
    EXPECT_EQ(s.file_name, "Kesa Technical Overview.pdf");
    EXPECT_EQ(s.title, "Kesa Technical Overview");
    EXPECT_FALSE(s.author.empty());
    EXPECT_FALSE(s.signer.empty());
    EXPECT_NE(s.signer, s.author);
    EXPECT_EQ(s.display.title, s.title);
    EXPECT_EQ(s.display.byline, s.author);

    // One expected block count per page; the size check below ties the page count to this list, so
    // adding a page means adding its count here.
    const std::vector<std::size_t> counts = {14, 11, 11, 9, 13, 9};
    ASSERT_EQ(s.display.pages.size(), counts.size());
    // A set keeps each distinct spacer height once, so the check below fixes which heights occur,
    // not how often each one appears.
    std::set<double> spacers;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto& page = s.display.pages[i];
        // 612 by 792 points is US Letter at 72 points per inch.
        EXPECT_EQ(page.size.width, 612.0) << "page " << i + 1;
        EXPECT_EQ(page.size.height, 792.0) << "page " << i + 1;
        EXPECT_EQ(page.blocks.size(), counts[i]) << "page " << i + 1;
        for (const auto& block : page.blocks) {
            if (block.kind == BlockKind::Spacer) spacers.insert(block.height);
            if (is_text(block)) {
                EXPECT_FALSE(block.text.empty()) << "page " << i + 1;
            }
        }
    }
    // Both sides are ordered sets, so the order in which the literal lists the ten heights does
    // not matter.
    EXPECT_EQ(spacers, (std::set<double>{40, 28, 20, 18, 16, 14, 12, 10, 8, 6}));
}

TEST(SampleDocument, FollowsTheOverviewStructure) {
    const auto blocks = text_blocks();
    auto find = [&](BlockKind kind, std::string_view text) {
        return std::find_if(blocks.begin(), blocks.end(),
                            [&](const ContentBlock& b) { return b.kind == kind && b.text == text; });
    };
    // The title lines.
    ASSERT_GE(blocks.size(), 3u);
    // These indexes are into the flattened text blocks, so a spacer before the title lines does
    // not shift them.
    EXPECT_EQ(blocks[0].text, "Architecture specification");
    EXPECT_EQ(blocks[1].kind, BlockKind::Title);
    EXPECT_EQ(blocks[1].text, sample().title);
    EXPECT_EQ(blocks[2].text, "Revision 7 · " + sample().author + " · June 2026");

    // Headings and subheadings, in order, each followed by its paragraph.
    std::vector<std::string> headings;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const ContentBlock& b = blocks[i];
        if (b.kind != BlockKind::Heading && b.kind != BlockKind::Subheading) continue;
        // Keeps the text before the first space: "1.1 Lamp supervision" gives "1.1" and "Appendix
        // A" gives "Appendix"; a heading with no space is kept whole, since find returns npos and
        // substr then takes everything.
        headings.push_back(b.text.substr(0, b.text.find(' ')));
        if (b.text == "Appendix A") continue;  // its subsections follow at once
        // Guards blocks[i + 1] for a heading that is the last text block.
        ASSERT_LT(i + 1, blocks.size());
        EXPECT_EQ(blocks[i + 1].kind, BlockKind::Body) << b.text;
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Abstract", "Document", "1", "1.1", "1.2", "2", "2.1", "2.2", "3",
                                        "3.1", "3.2", "4", "4.1", "4.2", "Appendix", "A.1", "A.2"}));
    // find returns an iterator into the flattened blocks, so abstract[k] is the k-th text block
    // after the heading; the lookups below rely on that adjacency.
    auto abstract = find(BlockKind::Heading, "Abstract");
    ASSERT_NE(abstract, blocks.end());
    EXPECT_EQ(abstract[1].kind, BlockKind::Body);
    EXPECT_EQ(abstract[2].kind, BlockKind::Body);
    // "Document scope" is the heading whose first word gave the "Document" entry in the list
    // above.
    EXPECT_EQ(abstract[3].text, "Document scope");

    // The pull quote closes the scope section.
    const ContentBlock& quote = abstract[5];
    // abstract[5] counts past the heading, its two paragraphs, the "Document scope" heading and
    // that section's paragraph.
    EXPECT_EQ(quote.kind, BlockKind::AccentLine);
    // The curly quote marks are compared as UTF-8 byte sequences by starts_with and ends_with.
    EXPECT_TRUE(quote.text.starts_with("“") && quote.text.ends_with("”")) << quote.text;

    // A 150-point figure follows section 1.1's paragraph.
    auto lamp = find(BlockKind::Subheading, "1.1 Lamp supervision");
    ASSERT_NE(lamp, blocks.end());
    // lamp[1] is the subsection's paragraph, checked by the loop above; the figure comes right
    // after it.
    EXPECT_EQ(lamp[2].kind, BlockKind::Figure);
    EXPECT_EQ(lamp[2].height, 150.0);
    EXPECT_TRUE(lamp[2].text.starts_with("Figure 1.")) << lamp[2].text;

    // Section 2.2 ends with a one-line callout, 4.2 with the line to sign under.
    auto delivery = find(BlockKind::Subheading, "2.2 Delivery and ordering");
    ASSERT_NE(delivery, blocks.end());
    EXPECT_EQ(delivery[2].kind, BlockKind::AccentLine);
    // A Heading right after the callout shows the callout is the last text block of section 2.
    EXPECT_EQ(delivery[3].kind, BlockKind::Heading);
    auto closing = find(BlockKind::Subheading, "4.2 Closing a visit");
    ASSERT_NE(closing, blocks.end());
    EXPECT_EQ(closing[2].text, "Signed below to acknowledge review of this revision.");
    EXPECT_EQ(closing[3].text, "Appendix A");

    // The phrase the selection scene looks for.
    const int keeper = std::count_if(blocks.begin(), blocks.end(), [](const ContentBlock& b) {
        return b.kind == BlockKind::Body &&
               b.text.find("the keeper climbed the iron stair and set the great wick alight") !=
                   std::string::npos;
    });
    // Exactly one body block may hold the phrase, so the scene that searches for it finds a single
    // match.
    EXPECT_EQ(keeper, 1);
}

TEST(SampleDocument, OutlinePointsAtTheHeadingsPages) {
    const auto& outline = sample().outline;
    // Fourteen entries against the seventeen headings collected above; each entry must still name
    // a heading or subheading on its own page.
    ASSERT_EQ(outline.size(), 14u);
    for (const auto& entry : outline) {
        // Outline pages are 1-based; these two bounds make the entry.page - 1 index below valid.
        ASSERT_GE(entry.page, 1u);
        ASSERT_LE(entry.page, sample().display.pages.size());
        const auto& blocks = sample().display.pages[entry.page - 1].blocks;
        auto heading = std::find_if(blocks.begin(), blocks.end(), [&](const ContentBlock& b) {
            return (b.kind == BlockKind::Heading || b.kind == BlockKind::Subheading) && b.text == entry.title;
        });
        ASSERT_NE(heading, blocks.end()) << entry.title << " on page " << entry.page;
        // Depth 0 for a Heading, 1 for a Subheading.
        EXPECT_EQ(entry.depth, heading->kind == BlockKind::Heading ? 0 : 1) << entry.title;
    }
    // A less-than comparator means pages only have to be non-decreasing; several entries may share
    // a page.
    EXPECT_TRUE(std::is_sorted(outline.begin(), outline.end(),
                               [](const auto& a, const auto& b) { return a.page < b.page; }));
}

// The pages as the canvas lays them out at zoom 1, in points.
std::vector<ui::PageContentLayout> laid_out_pages(kesa_ui::TextRenderer& text) {
    // Each page is laid out at its own width, and the result is indexed like display.pages.
    std::vector<ui::PageContentLayout> out;
    for (const auto& page : sample().display.pages)
        out.push_back(ui::layout_page_content(text, page.blocks, page.size.width));
    return out;
}

// The tops of the distinct lines of characters inside `box`.
std::vector<double> line_tops(const engine::TextLayer& layer, const kesa_ui::Rect& box) {
    // The set merges characters that share a top and sorts the tops ascending; zero-height
    // characters are skipped and the box is half-open at y1.
    std::set<double> tops;
    for (const auto& c : layer.chars)
        if (c.height > 0 && c.y >= box.y0 && c.y < box.y1) tops.insert(c.y);
    return {tops.begin(), tops.end()};
}

TEST(SampleDocument, EveryPageFitsAboveTheBottomMargin) {
    kesa_ui::TextRenderer text("Inter");
    const auto layouts = laid_out_pages(text);
    const auto& pages = sample().display.pages;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Content must end strictly above 752, leaving a 40-point bottom margin.
        EXPECT_LT(layouts[i].bottom, 792.0 - 40) << "page " << i + 1;
        for (const auto& laid : layouts[i].blocks) {
            // Laid-out blocks point back at their source block by index, which gives the kind and
            // text.
            if (pages[i].blocks[laid.block].kind != BlockKind::AccentLine) continue;
            // An accent line must lay out as exactly one line of characters.
            EXPECT_EQ(line_tops(layouts[i].text, laid.box).size(), 1u) << pages[i].blocks[laid.block].text;
        }
    }
}

TEST(SampleDocument, DemoReviewSitsOnTheTitlePageText) {
    kesa_ui::TextRenderer text("Inter");
    const auto& page = sample().display.pages[0];
    const ui::PageContentLayout layout = laid_out_pages(text)[0];
    auto box_of = [&](std::string_view prefix) {
        for (const auto& laid : layout.blocks)
            if (page.blocks[laid.block].text.starts_with(prefix)) return laid.box;
        // ADD_FAILURE records the failure without leaving the lambda, so an empty rect comes back
        // and the checks that use it fail as well.
        ADD_FAILURE() << prefix;
        return kesa_ui::Rect{};
    };
    const DemoReview& demo = sample().demo;
    ASSERT_EQ(demo.highlights.size(), 2u);

    // The highlights lie on the first two lines of the abstract.
    const auto lines = line_tops(layout.text, box_of("Kesa keeps"));
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        const DemoRect& r = demo.highlights[n].rect;
        // Each highlight's top must be within 3 points of the top of its line.
        EXPECT_NEAR(r.y, lines[n], 3.0) << "highlight " << n;
        // 64-point side margins on the 612-point page: x at least 64 and right edge at most 548.
        EXPECT_GE(r.x, 64.0);
        EXPECT_LE(r.x + r.w, 612.0 - 64);
    }
    // The selection scene finds its phrase in the page's text.
    EXPECT_NE(layout.text.text.find("the keeper climbed the iron stair and set the great wick alight"),
              std::string::npos);

    // The note sits beside the keeper's paragraph, and the signature below all the text.
    const kesa_ui::Rect keeper = box_of("The design borrows");
    ASSERT_FALSE(demo.threads.empty());
    ASSERT_TRUE(demo.threads[0].note.has_value());
    // The note's y must fall strictly inside the vertical span of the paragraph's box.
    EXPECT_GT(demo.threads[0].note->y, keeper.y0);
    EXPECT_LT(demo.threads[0].note->y, keeper.y1);
    // At least 20 points below the last text, and by the next check ending above the page's
    // 792-point bottom edge.
    EXPECT_GT(demo.signature.y, layout.bottom + 20);
    EXPECT_LT(demo.signature.y + demo.signature.h, 792.0);
    EXPECT_EQ(demo.signature_date, "2026-06-30");
    // With x 318, y 612, w 218 and h 74, the right edge is 536 (within 548) and the bottom is 686
    // (within 792).
    EXPECT_EQ(demo.signature, (DemoRect{318, 612, 218, 74}));
}

}  // namespace
}  // namespace pdf_viewer::app
