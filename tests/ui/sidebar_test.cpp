/*
 * Tests the sidebar's state functions and its drawing. It covers header text, tab labels by scale,
 * tab switching and scrolling, and turning an editor's text into a document action. It also covers
 * date labels, where card dates are drawn, signer fallback, and hit testing among overlapping
 * targets. Settling after layout reveals cards, clamps the scroll and closes stale editors, so the
 * order layout, settle, layout again is used whenever the state must match the current content.
 */
#include "ui/sidebar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/ui/offscreen.h"
#include "ui/sidebar_draw.h"
#include "ui/sidebar_layout.h"

namespace pdf_viewer::ui {
namespace {

// Builds a thread with a fixed author and body and the given number of replies, with ids r0, r1
// and so on.
document::Comment thread(std::string id, bool resolved = false, std::size_t replies = 0) {
    document::Comment c;
    c.id = std::move(id);
    c.author = "Ada";
    c.body = "Is this figure current?";
    c.resolved = resolved;
    for (std::size_t i = 0; i < replies; ++i) c.replies.push_back({"r" + std::to_string(i), "Bo", "Yes."});
    return c;
}

TEST(Sidebar, HeaderCountsThreadsAndOpenOnes) {
    EXPECT_EQ(comments_header({}), "No comments yet");
    const std::vector<document::Comment> three = {thread("a"), thread("b", true), thread("c")};
    // Three threads, one of them resolved, leave two open.
    EXPECT_EQ(comments_header(three), "3 threads · 2 open");
}

TEST(Sidebar, TabsShortenAboveScaleOneAndAQuarter) {
    struct Case {
        double scale;
        std::vector<std::string_view> labels;
    };
    for (const Case& c :
         {Case{1.0, {"Comments", "Contents", "Signatures"}},
          Case{1.25, {"Comments", "Contents", "Signatures"}}, Case{1.5, {"Notes", "TOC", "Sign"}}}) {
        // The labels stay full up to scale 1.25 and shorten at 1.5.
        SCOPED_TRACE(c.scale);
        const auto labels = sidebar_tab_labels(c.scale);
        EXPECT_EQ(std::vector<std::string_view>(labels.begin(), labels.end()), c.labels);
    }
}

TEST(Sidebar, SwitchingTabsScrollsToTheTopAndDropsAReveal) {
    SidebarState s = make_sidebar("Ada");
    s.scroll = 240;
    s.pending_reveal = "c1";
    switch_tab(s, SidebarTab::Comments);  // the same tab: nothing moves
    EXPECT_EQ(s.scroll, 240);
    EXPECT_TRUE(s.pending_reveal);
    switch_tab(s, SidebarTab::Contents);
    EXPECT_EQ(s.scroll, 0);
    EXPECT_FALSE(s.pending_reveal);

    scroll_sidebar(s, -100);  // the wheel towards the end
    EXPECT_EQ(s.scroll, 100);
    // From 100, a delta of 300 would go to -200, so the scroll stops at 0.
    scroll_sidebar(s, 300);
    EXPECT_EQ(s.scroll, 0);
}

TEST(Sidebar, CommitMakesTheActionItsPurposeAndTextCallFor) {
    using Action = std::optional<document::PdfViewerAction>;
    const std::vector<document::Comment> comments = {thread("lone"), thread("answered", false, 1)};
    struct Case {
        const char* name;
        EditorPurpose purpose;
        std::string target;
        std::string text;
        Action expected;
    };
    // Emptying or blanking a body deletes the thread only when it has no replies; with a reply,
    // the body is set to empty instead. An unchanged body, an empty reply and a missing thread
    // give no action.
    const std::vector<Case> cases = {
        {"emptied body, no replies", EditorPurpose::EditBody, "lone", "", document::DeleteComment{"lone"}},
        {"blank body, no replies", EditorPurpose::EditBody, "lone", "  ", document::DeleteComment{"lone"}},
        {"emptied body with a reply", EditorPurpose::EditBody, "answered", "",
         document::SetCommentBody{"answered", ""}},
        {"new body", EditorPurpose::EditBody, "lone", "Fixed in r8",
         document::SetCommentBody{"lone", "Fixed in r8"}},
        {"unchanged body", EditorPurpose::EditBody, "lone", "Is this figure current?", std::nullopt},
        {"empty reply", EditorPurpose::Reply, "lone", "", std::nullopt},
        {"thread gone", EditorPurpose::EditBody, "deleted", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidebarState s = make_sidebar("Ada");
        open_editor(s, c.purpose, c.target, c.text);
        EXPECT_EQ(commit_editor(s, comments), c.expected);
        // The editor closes after every commit, whether or not an action results.
        EXPECT_FALSE(s.editor);
    }

    SidebarState s = make_sidebar("Ada");
    open_editor(s, EditorPurpose::Reply, "lone", "Agreed");
    // The date is read both before and after the commit, so the check holds even if the UTC day
    // changes in between.
    const std::string before = utc_date(std::chrono::system_clock::now());
    const Action reply = commit_editor(s, comments);
    const std::string after = utc_date(std::chrono::system_clock::now());
    ASSERT_TRUE(reply && std::holds_alternative<document::AddReply>(*reply));
    const auto& added = std::get<document::AddReply>(*reply);
    EXPECT_EQ(added.comment_id, "lone");
    EXPECT_EQ(added.author, "Ada");
    EXPECT_EQ(added.body, "Agreed");
    // Only the id's length, 36 characters, is checked, since its value is generated.
    EXPECT_EQ(added.id.size(), 36u);
    ASSERT_TRUE(added.date);
    EXPECT_TRUE(*added.date == before || *added.date == after) << *added.date;
}

TEST(Sidebar, CardDatesReadAsDayMonthYear) {
    // Well-formed dates, optionally with a time or surrounding spaces, read as the day without a
    // leading zero, a short month and the year. Text that isn't such a date is shown as stored,
    // including month 13, trailing characters and an unpadded month. Blank or missing dates show
    // nothing.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
        {"2026-12-13", "13 Dec 2026"},
        {"2026-01-02T08:05Z", "2 Jan 2026"},
        {" 2026-06-30 ", "30 Jun 2026"},
        {"yesterday", "yesterday"},
        {"2026-13-01", "2026-13-01"},
        {"2026-12-13x", "2026-12-13x"},
        {"2026-1-13", "2026-1-13"},
        {"  ", ""},
        {std::nullopt, ""},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(comment_date_label(stored), shown) << stored.value_or("none");
}

// The card of a dated thread reads "Ada · 13 Dec 2026", its reply "Bo · 13
// Dec 2026": the dates follow the names, in the muted ink, and nothing else
// on the card moves. An undated card is drawn as before.
TEST(Sidebar, CardsShowTheDateAfterTheAuthor) {
    constexpr int kWidth = 324, kHeight = 260;
    struct Drawn {
        std::vector<testing::Rgb> pixels;
        SidebarLayout layout;
    };
    // Draws one thread with one reply, both given the same date or none, and returns every pixel
    // row by row together with the settled layout.
    const auto draw = [&](std::optional<std::string> date) {
        testing::Offscreen out(kWidth, kHeight);
        std::vector<document::Comment> comments{thread("c", false, 1)};
        comments[0].date = date;
        comments[0].replies[0].date = date;
        SidebarState s = make_sidebar("Ada");
        SidebarContent content;
        content.rect = {0, 0, double(kWidth), double(kHeight)};
        content.comments = comments;
        // Settling once before building the layout that is drawn puts the state where
        // TallSidebar::settle would put it.
        settle_sidebar(s, layout_sidebar(out.text(), s, content), content.text_small);
        Drawn drawn{{}, layout_sidebar(out.text(), s, content)};
        draw_sidebar(out.scene(), out.text(), out.theme(), s, content, drawn.layout, nullptr);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) drawn.pixels.push_back(out.pixel(x, y));
        return drawn;
    };
    // The two drawings should differ only where the dates are drawn.
    const Drawn dated = draw("2026-12-13"), undated = draw(std::nullopt);
    ASSERT_EQ(dated.layout.cards.size(), 1u);
    const CardLayout& card = dated.layout.cards[0];
    ASSERT_EQ(card.replies.size(), 1u);
    // Card rects are in content coordinates; on_screen, given a freshly made sidebar state, places
    // them on screen.
    const kesa_ui::Rect header = on_screen(dated.layout, make_sidebar("Ada"), card.header);
    const kesa_ui::Rect reply_row = on_screen(dated.layout, make_sidebar("Ada"), card.replies[0].panel);

    kesa_ui::TextRenderer text;
    // This is the expected right end of the name "Ada": the header's left edge plus its height and
    // an 8-pixel gap, then the measured semibold 12-point width.
    const double ada_end = header.x0 + header.height() + 8 + text.measure_weighted("Ada", 12, kesa_ui::Weight::Semibold).width;
    const kesa_ui::Color muted = kesa_ui::Theme::light().colors.text_muted;
    const int muted_r = int(muted.r * 255);
    int in_header = 0, in_reply = 0, elsewhere = 0, darker_than_muted = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto a = dated.pixels[std::size_t(y) * kWidth + x], b = undated.pixels[std::size_t(y) * kWidth + x];
            // Pixels equal in both drawings are skipped. Each changed pixel is taken at its centre
            // and counted as the thread's date if it is in the header past the name, with one
            // pixel of slack. It counts as the reply's date if it is in the reply panel above the
            // reply's text, and as elsewhere otherwise.
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            const kesa_ui::Point p{x + 0.5, y + 0.5};
            if (header.contains(p) && p.x > ada_end - 1)
                ++in_header;
            else if (reply_row.contains(p) && p.y < reply_row.y0 + card.replies[0].text_top - card.replies[0].panel.y0)
                ++in_reply;
            else
                ++elsewhere;
            // A changed pixel whose red is more than 12 below the muted ink's red would be darker
            // than that ink.
            darker_than_muted += a.r < muted_r - 12;
        }
    EXPECT_GT(in_header, 40) << "the thread's date";
    EXPECT_GT(in_reply, 30) << "the reply's date";
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(darker_than_muted, 0) << "dates are in the muted ink";
}

TEST(Sidebar, ABlankSignerNameFallsBackToTheAuthor) {
    SidebarState s = make_sidebar("Ada");
    // A new sidebar's signer is the author passed to make_sidebar.
    EXPECT_EQ(s.signer, "Ada");
    open_editor(s, EditorPurpose::SignerName, {}, "Ada Lovelace");
    // Setting the signer name yields no document action.
    EXPECT_FALSE(commit_editor(s, {}));
    EXPECT_EQ(s.signer, "Ada Lovelace");
    // A blank name reverts the signer to the author.
    open_editor(s, EditorPurpose::SignerName, {}, " ");
    commit_editor(s, {});
    EXPECT_EQ(s.signer, "Ada");
}

TEST(Sidebar, APressChoosesTheSmallestTargetAndTheFirstOfEqualOnes) {
    // The Page and DeleteComment targets share one rectangle, and the thread's rectangle contains
    // all the others.
    const std::vector<SidebarTarget> targets = {
        {SidebarTargetKind::Thread, 0, "c", {0, 0, 300, 200}},
        {SidebarTargetKind::EditBody, 0, "c", {10, 40, 290, 80}},
        {SidebarTargetKind::Page, 1, {}, {250, 10, 290, 30}},
        {SidebarTargetKind::DeleteComment, 0, "c", {250, 10, 290, 30}},
    };
    struct Case {
        kesa_ui::Point at;
        std::optional<SidebarTargetKind> kind;
    };
    // At (5, 5) only the thread contains the point, and at (50, 50) the edit-body rect is the
    // smaller. At (260, 20) Page and DeleteComment tie, and Page, listed first, wins; at (400, 20)
    // nothing contains the point.
    for (const Case c : {Case{{5, 5}, SidebarTargetKind::Thread}, Case{{50, 50}, SidebarTargetKind::EditBody},
                         Case{{260, 20}, SidebarTargetKind::Page}, Case{{400, 20}, std::nullopt}}) {
        SCOPED_TRACE(c.at.x);
        const SidebarTarget* hit = target_at(targets, c.at);
        ASSERT_EQ(hit != nullptr, c.kind.has_value());
        if (hit) {
            EXPECT_EQ(hit->kind, *c.kind);
        }
    }
}

// A sidebar 400 pixels high holding ten threads: the content runs far below the view.
struct TallSidebar {
    kesa_ui::TextRenderer text;
    std::vector<document::Comment> comments;
    SidebarContent content;

    TallSidebar() {
        // The reply counts cycle through 0, 1 and 2, so the cards differ in height.
        for (int i = 0; i < 10; ++i) comments.push_back(thread("c" + std::to_string(i), false, i % 3));
        // The view is 324 × 400 pixels, placed at x 900, y 50.
        content.rect = {900, 50, 1224, 450};
        content.comments = comments;
    }
    SidebarLayout settle(SidebarState& s) {
        const SidebarLayout layout = layout_sidebar(text, s, content);
        // Settling may change the scroll, the pending reveal and the editor, so the layout is
        // rebuilt to match the settled state.
        settle_sidebar(s, layout, content.text_small);
        return layout_sidebar(text, s, content);
    }
};

TEST(Sidebar, ARevealScrollsJustEnoughToShowTheWholeCard) {
    TallSidebar t;
    SidebarState s = make_sidebar("Ada");
    reveal(s, SidebarTab::Comments, "c8");
    SidebarLayout layout = t.settle(s);
    // c8 lies below the view, so the reveal brings its bottom edge to the view's bottom and is
    // then consumed.
    ASSERT_GT(layout.content_height, layout.view.height());
    EXPECT_FALSE(s.pending_reveal);
    EXPECT_NEAR(on_screen(layout, s, layout.cards[8].rect).y1, layout.view.y1, 1e-9);

    // A card above the view comes to its top.
    reveal(s, SidebarTab::Comments, "c2");
    layout = t.settle(s);
    EXPECT_NEAR(on_screen(layout, s, layout.cards[2].rect).y0, layout.view.y0, 1e-9);

    // The scroll never passes the content's end.
    s.scroll = 1e6;
    layout = t.settle(s);
    // A scroll of 1e6 clamps to the content height minus the view height.
    EXPECT_NEAR(s.scroll, layout.content_height - layout.view.height(), 1e-9);
}

TEST(Sidebar, TheEditorOfADeletedThreadCloses) {
    TallSidebar t;
    SidebarState s = make_sidebar("Ada");
    open_editor(s, EditorPurpose::Reply, "c4", "half a thought");
    t.settle(s);
    // After settling, the reply editor for c4 has a non-empty field box.
    ASSERT_TRUE(s.editor);
    EXPECT_FALSE(s.editor->field.box().is_empty());
    // Removing c4 from the content and settling again closes the editor that targeted it.
    t.comments.erase(t.comments.begin() + 4);
    t.content.comments = t.comments;
    t.settle(s);
    EXPECT_FALSE(s.editor);
}

}  // namespace
}  // namespace pdf_viewer::ui
