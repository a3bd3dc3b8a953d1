// The review sidebar in a headless window: the comment editor, the thread
// actions, the outline, and signing with the pad and the Sign tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "app/scenes.h"
#include "tests/app/viewer_fixture.h"
#include "ui/signature_pad.h"

namespace pdf_viewer::app {
namespace {

using testing::Viewer;
using Kind = ui::SidebarTargetKind;

// The centre of the first target of `kind` (and `id`, when given) the last frame drew.
std::optional<kesa_ui::Point> target_in(const ui::FrameRecord& frame, Kind kind, std::string_view id = {},
                                        std::uint64_t number = 0) {
    // Returns the first match in draw order; an empty id and a zero number match anything, so
    // number 0 cannot be picked on its own.
    for (const ui::SidebarTarget& t : frame.sidebar_targets)
        if (t.kind == kind && (id.empty() || t.id == id) && (number == 0 || t.number == number))
            return t.rect.centre();
    return std::nullopt;
}

std::optional<kesa_ui::Point> target(Viewer& v, Kind kind, std::string_view id = {},
                                     std::uint64_t number = 0) {
    // Reads only the most recent frame; targets from earlier frames are not seen.
    return target_in(v.app().last_frame(), kind, id, number);
}

void click_target(Viewer& v, Kind kind, std::string_view id = {}, std::uint64_t number = 0) {
    const auto at = target(v, kind, id, number);
    // The ASSERT returns only from this helper; the calling test goes on.
    ASSERT_TRUE(at) << "no target of kind " << int(kind);
    v.click(*at);
}

nlohmann::json state_of(Viewer& v) {
    // Dereferences view_state_json's result without checking it.
    return nlohmann::json::parse(*v.app().view_state_json());
}

// Makes a note at a page point with the Note tool and types its body.
std::string note_with_body(Viewer& v, kesa_ui::Point at, const std::string& body) {
    // "4" picks the Note tool; a click on the page then opens the new note's body editor.
    v.key("4");
    v.click(at);
    EXPECT_TRUE(v.app().sidebar().editor);
    // An empty id when no editor opened; the EXPECT above has already recorded that.
    const std::string id = v.app().sidebar().editor ? v.app().sidebar().editor->target : "";
    v.send(kesa_ui::TextCommit{body});
    // Return commits the typed body and closes the editor.
    v.key("Return");
    return id;
}

const document::Comment* comment(const document::Projections& review, const std::string& id) {
    // A linear search; null when the id is absent, for example after the thread is deleted.
    for (const auto& c : review.comments)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(Sidebar, ANewNoteOpensItsBodyEditorForTypingAndTheInputMethod) {
    Viewer v;
    v.key("4");
    v.click(v.at(1, 300, 400));
    const auto& sidebar = v.app().sidebar();
    ASSERT_TRUE(sidebar.editor);
    EXPECT_EQ(sidebar.editor->purpose, ui::EditorPurpose::EditBody);
    EXPECT_EQ(sidebar.editor->target, v.review().comments.at(0).id);
    EXPECT_EQ(sidebar.tab, ui::SidebarTab::Comments);
    EXPECT_TRUE(v.app().text_input_focused());
    const auto caret = v.app().ime_cursor_rect();
    ASSERT_TRUE(caret);
    // The input-method caret has to lie inside the sidebar, where the editor is.
    EXPECT_TRUE(v.app().view().regions.sidebar.contains(caret->centre()));

    // A composition shows without entering the text; its commit does.
    v.send(kesa_ui::Preedit{"にほ", 2});
    // The composition sits in the preedit while the field's text stays empty.
    EXPECT_EQ(sidebar.editor->field.preedit(), "にほ");
    EXPECT_EQ(sidebar.editor->field.text(), "");
    v.send(kesa_ui::TextCommit{"日本"});
    EXPECT_EQ(sidebar.editor->field.preedit(), "");
    // Shortcut keys type while the editor is open.
    v.key("1");
    // The "1" went into the field as text, so the tool stays Note and the body ends up "日本1".
    EXPECT_EQ(v.app().tools().tool, ui::Tool::Note);
    v.key("Return");
    EXPECT_FALSE(sidebar.editor);
    EXPECT_FALSE(v.app().text_input_focused());
    EXPECT_EQ(v.review().comments.at(0).body, "日本1");

    // Escape leaves the body as it was.
    click_target(v, Kind::EditBody);
    ASSERT_TRUE(sidebar.editor);
    EXPECT_EQ(sidebar.editor->field.text(), "日本1");
    // The typed "x" is thrown away by Escape.
    v.key("x");
    v.key("Escape");
    EXPECT_FALSE(sidebar.editor);
    EXPECT_EQ(v.review().comments.at(0).body, "日本1");
    // Tab 0 in the view state is the Comments tab.
    EXPECT_EQ(state_of(v)["sidebar_tab"], 0);
}

TEST(Sidebar, ClearingABodyDeletesTheThreadOnlyWhenItHasNoReplies) {
    Viewer v;
    // Two notes at different heights, so each gets its own thread card.
    const std::string answered = note_with_body(v, v.at(1, 300, 400), "Check the date");
    const std::string lone = note_with_body(v, v.at(1, 300, 600), "Typo here");
    ASSERT_EQ(v.review().comments.size(), 2u);

    click_target(v, Kind::Reply, answered);
    v.send(kesa_ui::TextCommit{"Fixed"});
    v.key("Return");
    ASSERT_EQ(comment(v.review(), answered)->replies.size(), 1u);
    // The reply takes the viewer's user name as its author.
    EXPECT_EQ(comment(v.review(), answered)->replies[0].author, "Ada");

    // Both bodies are emptied the same way; only the thread with a reply survives, kept with an
    // empty body.
    for (const std::string& id : {answered, lone}) {
        click_target(v, Kind::EditBody, id);
        v.key("a", kesa_ui::kModCtrl);
        v.key("BackSpace");
        // A press elsewhere in the sidebar commits the editor.
        v.click({v.app().view().regions.sidebar.centre().x, v.app().view().regions.sidebar.y1 - 5});
        EXPECT_FALSE(v.app().sidebar().editor);
    }
    const auto review = v.review();
    ASSERT_EQ(review.comments.size(), 1u);
    EXPECT_EQ(review.comments[0].id, answered);
    EXPECT_EQ(review.comments[0].body, "");
    // One annotation remains, the answered thread's.
    EXPECT_EQ(review.annotations.size(), 1u);  // the lone thread's note went with it
}

TEST(Sidebar, ThreadCardsResolveSelectAndDelete) {
    Viewer v;
    const std::string id = note_with_body(v, v.at(1, 300, 400), "Check the date");
    v.key("1");
    click_target(v, Kind::ToggleResolved, id);
    EXPECT_TRUE(comment(v.review(), id)->resolved);
    click_target(v, Kind::ToggleResolved, id);
    EXPECT_FALSE(comment(v.review(), id)->resolved);

    v.key("Escape");
    v.key("End");
    // The card's own margin, clear of its rows.
    const auto& targets = v.app().last_frame().sidebar_targets;
    const auto card = std::find_if(targets.begin(), targets.end(),
                                   [](const ui::SidebarTarget& t) { return t.kind == Kind::Thread; });
    ASSERT_NE(card, targets.end());
    // 4 and 3 units inside the card's top-left corner, so the click lands on the card and not on
    // one of its rows.
    v.click({card->rect.x0 + 4, card->rect.y0 + 3});
    // Choosing a card selects its note's annotation and goes to that note's page.
    EXPECT_EQ(v.app().tools().selected_annotation, comment(v.review(), id)->anno);
    EXPECT_EQ(v.app().view().current_page, 1u);

    click_target(v, Kind::DeleteComment, id);
    EXPECT_TRUE(v.review().comments.empty());
    EXPECT_TRUE(v.review().annotations.empty());
    // Deleting the thread also clears the selection.
    EXPECT_FALSE(v.app().tools().selected_annotation);
}

TEST(Sidebar, TheContentsTabListsTheOutlineAndGoesToItsPages) {
    auto recipe = testing::text_recipe();
    // Bookmark pages are 0-based here, while the Page targets are numbered from 1: number 3 is
    // "Close".
    recipe.bookmarks = {{"Opening", 0}, {"Middle", 1}, {"Close", 2}};
    Viewer v(recipe);
    // The tab target with number 1 is Contents, stored as 1 in the view state.
    click_target(v, Kind::Tab, {}, 1);
    EXPECT_EQ(v.app().sidebar().tab, ui::SidebarTab::Contents);
    EXPECT_EQ(state_of(v)["sidebar_tab"], 1);
    click_target(v, Kind::Page, {}, 3);
    EXPECT_EQ(v.app().view().current_page, 3u);
}

TEST(Sidebar, TheSignToolPlacesATypedSignatureInsideThePageAndStaysOn) {
    Viewer v;
    // "5" picks the Sign tool, which shows the sidebar on its Signatures tab.
    v.key("5");
    EXPECT_EQ(v.app().sidebar().tab, ui::SidebarTab::Signatures);
    EXPECT_TRUE(v.app().view().sidebar_visible);
    EXPECT_EQ(state_of(v)["sidebar_tab"], 2);

    // Dates taken before and after the click, so a day change in between still passes.
    const std::string before = ui::utc_date(std::chrono::system_clock::now());
    // The 218 by 74 box is centred on the click and then kept 64 points inside the page: 1 - 109
    // and 1 - 37 both become 64.
    v.click(v.at(1, 1, 1));  // the page's top-left corner
    const std::string after = ui::utc_date(std::chrono::system_clock::now());
    auto review = v.review();
    ASSERT_EQ(review.signatures.size(), 1u);
    const document::Signature& s = review.signatures[0];
    EXPECT_EQ(s.page, 1u);
    EXPECT_NEAR(s.x, 64, 1e-9);
    EXPECT_NEAR(s.y, 64, 1e-9);
    EXPECT_NEAR(s.w, 218, 1e-9);
    EXPECT_NEAR(s.h, 74, 1e-9);
    EXPECT_EQ(s.signer, "Ada");
    // A typed signature carries no drawn strokes.
    EXPECT_FALSE(s.strokes);
    EXPECT_TRUE(s.date == before || s.date == after) << s.date;
    EXPECT_EQ(v.app().tools().selected_signature, s.id);
    EXPECT_EQ(v.app().tools().tool, ui::Tool::Sign);
    EXPECT_TRUE(target(v, Kind::DeleteSignature, s.id));

    // The signer's name is the sidebar's to change.
    click_target(v, Kind::SignerName);
    ASSERT_TRUE(v.app().sidebar().editor);
    v.key("a", kesa_ui::kModCtrl);
    v.send(kesa_ui::TextCommit{"Ada Lovelace"});
    v.key("Return");
    v.click(v.at(1, 306, 396));
    review = v.review();
    ASSERT_EQ(review.signatures.size(), 2u);
    EXPECT_EQ(review.signatures[1].signer, "Ada Lovelace");
    // Centred on the click: 306 - 218 / 2 = 197.
    EXPECT_NEAR(review.signatures[1].x, 197, 1e-9);

    click_target(v, Kind::DeleteSignature, review.signatures[0].id);
    EXPECT_EQ(v.review().signatures.size(), 1u);
}

TEST(Sidebar, TheDrawnPadKeepsOnlyStrokesOfTwoPointsOrMore) {
    Viewer v;
    v.key("5");
    // The PadMode target numbered 1 switches to the drawn pad.
    click_target(v, Kind::PadMode, {}, 1);
    const kesa_ui::Rect pad = v.app().sidebar().pad.rect;
    ASSERT_FALSE(pad.is_empty());

    // A click records a single point, which is dropped.
    v.click(pad.centre());  // one point: no stroke
    EXPECT_TRUE(v.app().sidebar().pad.strokes.empty());
    v.click(v.at(1, 300, 300));
    EXPECT_TRUE(v.review().signatures.empty());
    // With no stroke on the pad, a page click adds nothing and the status says why.
    EXPECT_EQ(v.app().status_message(), "Draw your signature first, then click a page");

    // A drag gives a stroke of two or more points, which is kept.
    v.drag({pad.x0 + 20, pad.centre().y}, {pad.x1 - 20, pad.centre().y - 10});
    ASSERT_EQ(v.app().sidebar().pad.strokes.size(), 1u);
    EXPECT_GE(v.app().sidebar().pad.strokes[0].size(), 2u);
    v.click(v.at(1, 300, 300));
    auto review = v.review();
    ASSERT_EQ(review.signatures.size(), 1u);
    // The drawn signature keeps its strokes.
    ASSERT_TRUE(review.signatures[0].strokes);
    EXPECT_EQ(review.signatures[0].strokes->size(), 1u);

    click_target(v, Kind::ClearPad);
    EXPECT_TRUE(v.app().sidebar().pad.strokes.empty());
}

TEST(Sidebar, TheEditCommentAndSignScenesShowWhatTheyName) {
    for (std::string_view scene : {"edit-comment", "sign"}) {
        SCOPED_TRACE(scene);
        // A manual clock, so time only moves when a test advances it.
        auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(kesa_ui::Clock::manual()),
                                                             std::make_unique<PdfApp>(), 1280, 800,
                                                             kesa_ui::Theme::light());
        harness.with_records(persist::RecordSet::in_memory());
        auto& app = static_cast<PdfApp&>(harness.root());
        // No PDF path: the scene is set up on the sample document.
        set_up_scene(app, scene, std::nullopt);
        ASSERT_TRUE(harness.wait_for_visuals(std::chrono::seconds(10)).has_value());
        // One more frame after settling, as the screenshot command draws.
        harness.render_frame();  // as the screenshot does
        const ui::SidebarState& sidebar = app.sidebar();
        if (scene == "edit-comment") {
            ASSERT_TRUE(sidebar.editor);
            const document::Comment& first = app.review().items().comments.at(0);
            EXPECT_EQ(sidebar.editor->target, first.id);
            EXPECT_EQ(sidebar.editor->field.text(), first.body);
            // The editor's field has a laid-out box on screen.
            EXPECT_FALSE(sidebar.editor->field.box().is_empty());
        } else {
            EXPECT_EQ(app.tools().tool, ui::Tool::Sign);
            EXPECT_EQ(sidebar.tab, ui::SidebarTab::Signatures);
            // The last frame draws a ChooseSign target.
            EXPECT_TRUE(target_in(app.last_frame(), Kind::ChooseSign));
        }
    }
}

}  // namespace
}  // namespace pdf_viewer::app
