// The viewer's accessibility tree and its semantic actions in a headless
// window: the empty state, actions that do what the on-screen controls do,
// identifiers that name nothing, the context menu, and --a11y-dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <nlohmann/json.hpp>

#include "app/launch_hooks.h"
#include "platform/ui/access_node.h"
#include "tests/app/viewer_fixture.h"
#include "tests/engine/encrypted_pdf.h"

namespace pdf_viewer::app {
namespace {

using kesa_ui::AccessAction;
using kesa_ui::AccessNode;
using testing::Viewer;
using Kind = ui::SidebarTargetKind;

// Performs a semantic action on an accessibility id through the app, then draws a frame so later
// reads see its result; returns whether the app handled the id.
bool act(Viewer& v, std::string_view id, AccessAction action = AccessAction::Activate,
         std::optional<std::string> value = std::nullopt) {
    const bool handled = v.app().perform_semantic_action(id, action, value, v.harness().state());
    v.frame();
    return handled;
}

const AccessNode* node(Viewer& v, std::string_view id) {
    // Static so the returned pointer outlives the call; every call rebuilds the tree, so only the
    // pointer from the latest call should be read.
    static AccessNode tree;
    tree = v.app().accessibility_with_bindings();
    return kesa_ui::find_access_node(tree, id);
}

nlohmann::json state_of(Viewer& v) {
    // The view state is dereferenced, so the app must have one to report.
    return nlohmann::json::parse(*v.app().view_state_json());
}

void click_hit(Viewer& v, ui::HitKind kind, std::uint32_t index = 0) {
    // Hit rectangles come from the last drawn frame; index picks one control among those of the
    // same kind, counting from 0.
    const auto rect = v.app().last_frame().hits.rect_of(kind, index);
    ASSERT_TRUE(rect) << "control " << int(kind) << " is not drawn";
    v.click(rect->centre());
}

void click_target(Viewer& v, Kind kind, std::string_view id = {}, std::uint64_t number = 0) {
    // Matches kind and number, and the id too unless it is empty; the first match's centre is
    // clicked.
    for (const ui::SidebarTarget& t : v.app().last_frame().sidebar_targets)
        if (t.kind == kind && (id.empty() || t.id == id) && t.number == number)
            return v.click(t.rect.centre());
    FAIL() << "no sidebar target of kind " << int(kind);
}

// A note with a body, made with the Note tool; its thread's id.
std::string add_note(Viewer& v) {
    v.key("4");
    v.click(v.at(1, 300, 400));
    // The thread id is read from the sidebar editor that the click opened, before the body is
    // typed and committed with Return.
    const std::string id = v.app().sidebar().editor ? v.app().sidebar().editor->target : "";
    v.send(kesa_ui::TextCommit{"Check the figure"});
    v.key("Return");
    v.key("1");
    return id;
}

// Draws frames until the application settles (page texts read, searches run).
void settle(Viewer& v) {
    // Waits up to 20 seconds; a timeout fails the test with the harness's message.
    const auto settled = v.harness().wait_for_visuals(std::chrono::seconds(20));
    EXPECT_TRUE(settled.has_value()) << settled.error().message;
}

bool resolved(Viewer& v, const std::string& comment_id) {
    // Returns false and records a failure when no comment has the id.
    for (const auto& c : v.review().comments)
        if (c.id == comment_id) return c.resolved;
    ADD_FAILURE() << "no comment " << comment_id;
    return false;
}

TEST(Accessibility, EmptyWindowOffersToOpenAPdfWhileOpeningAndAfterAnError) {
    // A bare window of 1280 by 800 on a manual clock with no document, so the empty state is
    // drawn.
    auto harness =
        kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(kesa_ui::Clock::manual()),
                                              std::make_unique<PdfApp>(), 1280, 800, kesa_ui::Theme::light());
    auto& app = static_cast<PdfApp&>(harness.root());
    harness.render_frame();
    AccessNode tree = app.accessibility_with_bindings();
    ASSERT_NE(kesa_ui::find_access_node(tree, "pdf.empty.heading"), nullptr);
    EXPECT_EQ(kesa_ui::find_access_node(tree, "pdf.empty.heading")->label, "Open a PDF");
    // The open button is looked up under the second child, the content, and its rect must equal
    // the button the app drew.
    const AccessNode* open = kesa_ui::find_access_node(tree.children.at(1), "pdf.open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->label, "Open PDF");
    EXPECT_EQ(open->rect, *app.open_button_rect());
    EXPECT_EQ(open->actions, std::vector<AccessAction>{AccessAction::Activate});
    EXPECT_EQ(kesa_ui::find_access_node(tree, "pdf.pages"), nullptr);
    EXPECT_EQ(tree.children.size(), 2u);  // the toolbar and the content: no sidebar without a document

    EXPECT_TRUE(
        app.perform_semantic_action("pdf.open", AccessAction::Activate, std::nullopt, harness.state()));
    EXPECT_TRUE(app.open_picker_requested());
    // No window here to show the chooser: its failure lands before the next steps.
    for (int i = 0; i < 500 && app.open_picker_requested(); ++i) {
        harness.render_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(app.open_picker_requested());

    // An error followed by an opening state shows both at once: the heading reads "Opening PDF", a
    // loading node appears, the open button goes away and the error stays listed.
    app.set_load_error("Could not open a.pdf: not a PDF");
    app.show_opening("/tmp/b.pdf");
    harness.render_frame();
    tree = app.accessibility();
    EXPECT_EQ(kesa_ui::find_access_node(tree, "pdf.empty.heading")->label, "Opening PDF");
    ASSERT_NE(kesa_ui::find_access_node(tree, "pdf.empty.loading"), nullptr);
    EXPECT_EQ(kesa_ui::find_access_node(tree.children.at(1), "pdf.open"), nullptr);
    ASSERT_NE(kesa_ui::find_access_node(tree, "pdf.empty.error"), nullptr);
    EXPECT_EQ(kesa_ui::find_access_node(tree, "pdf.empty.error")->label, "Could not open a.pdf: not a PDF");
}

// Each step is taken in one window through its accessibility action and in
// another through the control on screen; both must end in the same state.
TEST(Accessibility, ActionsDoWhatTheControlsOnScreenDo) {
    Viewer by_action, by_control;
    // Each window gets its own note; the ids differ, so each step addresses its own window's
    // thread.
    const std::string note_a = add_note(by_action), note_c = add_note(by_control);
    struct Step {
        const char* name;
        std::function<bool(Viewer&)> action;
        std::function<void(Viewer&)> control;
    };
    const Step steps[] = {
        {"next page", [](Viewer& v) { return act(v, "pdf.next-page"); }, [](Viewer& v) { v.key("]"); }},
        {"zoom in", [](Viewer& v) { return act(v, "pdf.zoom-in"); },
         [](Viewer& v) { click_hit(v, ui::HitKind::ZoomIn); }},
        {"toggle the rail", [](Viewer& v) { return act(v, "pdf.toggle-rail", AccessAction::Toggle); },
         [](Viewer& v) { click_hit(v, ui::HitKind::Thumbnails); }},
        {"tool 2", [](Viewer& v) { return act(v, "pdf.tool:2", AccessAction::Select); },
         [](Viewer& v) {
             // Tool ids count from 1 while hit indexes count from 0, so pdf.tool:2 matches hit
             // index 1.
             click_hit(v, ui::HitKind::Tool, 1);
         }},
        {"swatch", [](Viewer& v) { return act(v, "pdf.swatch:pink", AccessAction::Select); },
         [](Viewer& v) {
             // Hit index 2 is the swatch that pdf.swatch:pink selects.
             click_hit(v, ui::HitKind::Swatch, 2);
         }},
        {"resolve the thread", [&](Viewer& v) { return act(v, "pdf.comment:" + note_a + ".resolve"); },
         [&](Viewer& v) { click_target(v, Kind::ToggleResolved, note_c); }},
        {"contents tab", [](Viewer& v) { return act(v, "pdf.tab:contents", AccessAction::Select); },
         [](Viewer& v) { click_target(v, Kind::Tab, {}, 1); }},
        // Last, since the search field takes the keys once it has the focus.
        {"find", [](Viewer& v) { return act(v, "pdf.search.open"); },
         [](Viewer& v) { click_hit(v, ui::HitKind::Find); }},
        {"query", [](Viewer& v) { return act(v, "pdf.search.input", AccessAction::SetValue, "the"); },
         [](Viewer& v) {
             // Keys typed one by one into the focused field build the same query that SetValue
             // gives.
             for (const char* c : {"t", "h", "e"}) v.key(c);
         }},
        {"whole word", [](Viewer& v) { return act(v, "pdf.search.whole-word", AccessAction::Toggle); },
         [](Viewer& v) {
             const auto toggle = v.app().last_frame().hits.rect_of(
                 ui::HitKind::SearchOption, static_cast<std::uint32_t>(ui::SearchOption::WholeWord));
             // When the toggle is not drawn nothing is clicked, and the comparison below then
             // shows the difference.
             if (toggle) v.click(toggle->centre());
         }},
    };
    // The view state and the thread's resolved flag.
    auto snapshot = [](Viewer& v, const std::string& note) {
        // The resolved flag is added so the two windows are compared on the thread as well as on
        // the view.
        nlohmann::json state = state_of(v);
        state["resolved"] = resolved(v, note);
        return state;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const nlohmann::json before = snapshot(by_action, note_a);
        EXPECT_TRUE(step.action(by_action));
        step.control(by_control);
        settle(by_action);
        settle(by_control);
        // Compared only after both windows settle; the next check makes sure the step changed
        // something.
        EXPECT_EQ(snapshot(by_action, note_a), snapshot(by_control, note_c));
        EXPECT_NE(snapshot(by_action, note_a), before) << "the step changed nothing";
    }
    EXPECT_TRUE(resolved(by_action, note_a));
    EXPECT_EQ(state_of(by_action)["color"], "pink");
    // The resolved thread's button now reopens it.
    EXPECT_TRUE(act(by_action, "pdf.tab:comments", AccessAction::Select));
    ASSERT_NE(node(by_action, "pdf.comment:" + note_a + ".resolve"), nullptr);
    EXPECT_EQ(node(by_action, "pdf.comment:" + note_a + ".resolve")->label, "Reopen comment");
}

TEST(Accessibility, SearchBarNodesFollowTheQueryAndPickItsMatches) {
    Viewer v;
    EXPECT_EQ(node(v, "pdf.search.input"), nullptr) << "the bar is closed";
    // A query set on the field opens the bar, ends with the cursor and searches.
    EXPECT_TRUE(act(v, "pdf.search.input", AccessAction::SetValue, "the"));
    settle(v);
    const ui::SearchState& search = v.app().search();
    ASSERT_TRUE(search.open);
    // The cursor sits at 3, the length of "the".
    EXPECT_EQ(search.field.cursor(), 3u);
    ASSERT_NE(node(v, "pdf.search.input"), nullptr);
    EXPECT_EQ(node(v, "pdf.search.input")->text, "the");
    const ui::HitList& hits = v.app().last_frame().hits;
    EXPECT_EQ(node(v, "pdf.search.input")->rect, hits.rect_of(ui::HitKind::SearchField));
    EXPECT_EQ(node(v, "pdf.search.count")->label, "3 matches");
    for (const auto option : {ui::SearchOption::WholeWord, ui::SearchOption::MatchCase}) {
        const char* id =
            option == ui::SearchOption::WholeWord ? "pdf.search.whole-word" : "pdf.search.case-sensitive";
        EXPECT_EQ(node(v, id)->rect, hits.rect_of(ui::HitKind::SearchOption, static_cast<std::uint32_t>(option)))
            << id;
    }
    // Match ids count from 1 while search.current counts from 0, so selecting pdf.match:3 makes
    // current 2.
    EXPECT_TRUE(node(v, "pdf.match:1")->selected);

    EXPECT_TRUE(act(v, "pdf.match:3", AccessAction::Select));
    EXPECT_EQ(search.current, 2u);
    EXPECT_TRUE(node(v, "pdf.match:3")->selected);
    EXPECT_FALSE(node(v, "pdf.match:1")->selected);
    // Zero, one past the three matches and a non-number are refused and leave the current match.
    for (const char* id : {"pdf.match:0", "pdf.match:4", "pdf.match:x"})
        EXPECT_FALSE(act(v, id, AccessAction::Select)) << id;
    EXPECT_EQ(search.current, 2u);

    EXPECT_TRUE(act(v, "pdf.search.case-sensitive", AccessAction::Toggle));
    settle(v);
    EXPECT_EQ(node(v, "pdf.search.case-sensitive")->checked, true);
    EXPECT_EQ(node(v, "pdf.search.count")->label, "2 matches");  // not "The"

    EXPECT_TRUE(act(v, "pdf.search.input", AccessAction::SetValue, "zebra"));
    settle(v);
    EXPECT_EQ(node(v, "pdf.search.count")->label, "0 matches");
    // A query with no hits leaves the results node with no children.
    EXPECT_EQ(node(v, "pdf.search.results")->children.size(), 0u);

    // Closed, the bar's toggles have nothing on screen to act for.
    v.key("Escape");
    EXPECT_FALSE(search.open);
    // After Escape the toggle is not handled and whole-word stays off.
    EXPECT_FALSE(act(v, "pdf.search.whole-word", AccessAction::Toggle));
    EXPECT_FALSE(search.whole_word);
}

// The prompt over a shown document lists its field; a value set on it opens
// the file with Enter, and the tree never holds the password.
TEST(Accessibility, PasswordFieldTakesItsValueButNeverShowsIt) {
    Viewer v;
    // Before any file asks for a password, the field is not handled.
    EXPECT_FALSE(act(v, "pdf.password", AccessAction::SetValue, "early")) << "no file asks yet";
    const auto plain = engine::testing::write_pdf("access-locked-plain.pdf", testing::text_recipe());
    // Writes a text PDF, then an AES-128 copy locked with a non-ASCII password.
    const auto locked = engine::testing::encrypt_pdf(plain, "access-locked.pdf",
                                                     engine::testing::Cipher::Aes_128, "s\xC3\xA9same");
    ASSERT_TRUE(locked) << locked.error().message;
    v.app().start_open(locked->string());
    settle(v);
    ASSERT_TRUE(v.app().files().password.active());
    const AccessNode* field = node(v, "pdf.password");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->label, "Password");
    EXPECT_EQ(field->text, "");
    // The field offers only SetValue and Focus.
    EXPECT_EQ(field->actions, (std::vector<AccessAction>{AccessAction::SetValue, AccessAction::Focus}));

    EXPECT_TRUE(act(v, "pdf.password", AccessAction::SetValue, "s\xC3\xA9same"));
    // Once set, the node's text is masked with bullet characters.
    EXPECT_EQ(node(v, "pdf.password")->text, "\u2022\u2022\u2022\u2022\u2022\u2022");
    const std::string dump = kesa_ui::access_tree_json(v.app().accessibility_with_bindings());
    // The JSON dump of the whole tree must not contain the password's text.
    EXPECT_EQ(dump.find("same"), std::string::npos);
    // Return submits; after settling, the prompt is gone, the locked file is shown and its field
    // has left the tree.
    v.key("Return");
    settle(v);
    EXPECT_FALSE(v.app().files().password.active());
    EXPECT_EQ(v.app().display_name(), "access-locked.pdf");
    EXPECT_EQ(node(v, "pdf.password"), nullptr);
}

TEST(Accessibility, IdentifiersThatNameNothingAreNotHandledAndChangeNothing) {
    Viewer v;
    const nlohmann::json before = state_of(v);
    struct Case {
        const char* id;
        AccessAction action;
    };
    // Each id is unknown, out of range, points at something absent, or asks for an action its node
    // does not take.
    const Case cases[] = {
        {"pdf.tab:notes", AccessAction::Select},
        {"pdf.tab:", AccessAction::Select},
        {"pdf.page:source-99", AccessAction::Select},
        {"pdf.outline:0", AccessAction::Select},  // the document has no outline
        {"pdf.tool:6", AccessAction::Select},
        {"pdf.swatch:orange", AccessAction::Select},
        {"pdf.match:1", AccessAction::Select},  // no search has hits
        {"pdf.comment:missing.resolve", AccessAction::Activate},
        {"pdf.signature:missing.delete", AccessAction::Activate},
        {"pdf.signature-mode:ink", AccessAction::Select},
        {"context-menu:item:0", AccessAction::Activate},  // no menu is open
        {"pdf.next-page", AccessAction::SetValue},        // only text fields take a value
        {"pdf.toolbar", AccessAction::Activate},
        {"pdf.nothing", AccessAction::Activate},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(act(v, c.id, c.action)) << c.id;
        // The state is compared after every case, so even a partial change is caught.
        EXPECT_EQ(state_of(v), before) << c.id;
    }
}

TEST(Accessibility, ThumbnailsTheSignerAndTheContextMenuActLikeTheirControls) {
    engine::testing::PdfRecipe recipe = testing::text_recipe();
    // Bookmarks point at page indexes 0 and 2, counting from 0.
    recipe.bookmarks = {{"First", 0}, {"Last", 2}};
    Viewer v(recipe);
    const AccessNode* pages = node(v, "pdf.pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->children.size(), 3u);
    EXPECT_TRUE(pages->children[0].selected);
    // The third thumbnail's id is read from the tree rather than built; selecting it moves to page
    // 3.
    const std::string third = *pages->children[2].id;
    EXPECT_TRUE(act(v, third, AccessAction::Select));
    EXPECT_EQ(v.app().view().current_page, 3u);
    // The first outline item points at index 0, so the current page becomes 1.
    EXPECT_TRUE(act(v, "pdf.outline:0", AccessAction::Select));
    EXPECT_EQ(v.app().view().current_page, 1u);

    // The signer's name takes a value; a blank one signs as the author.
    EXPECT_TRUE(act(v, "pdf.tool:5", AccessAction::Select));
    // Tool 5 was selected first, and the signer field takes the value.
    EXPECT_TRUE(act(v, "pdf.signer", AccessAction::SetValue, "Grace Hopper"));
    EXPECT_EQ(v.app().sidebar().signer, "Grace Hopper");
    EXPECT_EQ(node(v, "pdf.signer")->text, "Grace Hopper");
    // A blank value resets the signer to the author.
    EXPECT_TRUE(act(v, "pdf.signer", AccessAction::SetValue, "  "));
    EXPECT_EQ(v.app().sidebar().signer, "Ada");
    EXPECT_TRUE(act(v, "pdf.signature-mode:draw", AccessAction::Select));
    EXPECT_EQ(v.app().sidebar().pad.mode, ui::SignatureMode::Drawn);
    EXPECT_TRUE(act(v, "pdf.tool:1", AccessAction::Select));

    // A mark's menu is in the tree while it is open; its item deletes the mark.
    v.app().dispatch(document::AddAnnotation{.id = "mark-1",
                                             .page = 1,
                                             .geom = document::HighlightGeom{72, 90, 200, 14},
                                             .color = "yellow",
                                             .author = "Ada"},
                     v.harness().state());
    v.frame();
    ASSERT_EQ(v.review().annotations.size(), 1u);
    // Opening a menu on the mark at a screen point adds context-menu nodes, and its first item
    // deletes.
    v.app().open_mark_menu({MenuTarget::Kind::Annotation, "mark-1"}, {400, 300});
    v.frame();
    const AccessNode* item = node(v, "context-menu:item:0");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, "Delete");
    EXPECT_TRUE(act(v, "context-menu:item:0"));
    EXPECT_TRUE(v.review().annotations.empty());
    // After the delete the menu closes, so its item leaves the tree.
    EXPECT_EQ(node(v, "context-menu:item:0"), nullptr);
}

TEST(Accessibility, ScreenshotRunDumpsTheTreeAfterTheFrameSettles) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto png = dir / "pv_access_dump.png";
    const auto dump = dir / "pv_access_dump.json";
    // Any earlier dump is removed so the parse reads this run's output.
    std::filesystem::remove(dump);
    kesa_ui::LaunchArgs args;
    args.screenshot = true;
    args.screenshot_path = png;
    args.a11y_dump_path = dump;
    // A screenshot run with no file opened; the accessibility dump is written after the settled
    // frame.
    const auto status = render_screenshot(args);
    ASSERT_TRUE(status.has_value()) << status.error().message;
    std::ifstream in(dump);
    const auto tree = nlohmann::json::parse(in);
    EXPECT_EQ(tree["role"], "application");
    EXPECT_EQ(tree["label"], "PDF Viewer");
    // The content is the application's second child; its first child holds the empty state's
    // heading and open button.
    const auto& content = tree["children"][1];
    EXPECT_EQ(content["id"], "pdf.content");
    const auto& empty = content["children"][0]["children"];
    EXPECT_EQ(empty[0]["label"], "Open a PDF");
    EXPECT_EQ(empty[0]["role"], "heading");
    EXPECT_EQ(empty[1]["label"], "Open PDF");
    EXPECT_EQ(empty[1]["actions"], nlohmann::json({"activate"}));
    // Both output files are removed so later runs start clean.
    std::filesystem::remove(png);
    std::filesystem::remove(dump);
}

}  // namespace
}  // namespace pdf_viewer::app
