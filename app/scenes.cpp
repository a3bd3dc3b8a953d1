/*
 * Prepares the application for a named screenshot scene. The loading and error scenes show their
 * screens directly, and reorder or import open the start-up file when one is given. Every other
 * name, unknown ones included, shows the built-in sample and may queue one step through
 * when_ready. The step helpers return false when the data they need (page 1's text, a mark, a
 * comment) is not there, and true otherwise.
 */
#include "app/scenes.h"

#include "app/pdf_app.h"
#include "app/sample_document.h"
#include "ui/text_geometry.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kSearchSceneQuery = "the";

bool select_word_in_phrase(PdfApp& app) {
    const engine::TextLayer* text = app.session().text(1);
    if (!text) return false;
    const auto phrase = text->text.find(kSelectionPhrase);
    if (phrase == std::string::npos) return true;  // nothing to select; the scene shows the page
    // Character offset of the chosen word in page 1's text. With the phrase at offset 100 and the
    // word 4 characters into it, word is 104, so first is the char at offset 104 and last is the
    // char at offset 109, the word's sixth.
    const std::size_t word = phrase + kSelectionPhrase.find(kSelectedWord);
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < text->chars.size(); ++i) {
        const auto offset = text->chars[i].offset;
        if (offset == word) first = i;
        if (offset + 1 == word + kSelectedWord.size()) last = i;
    }
    if (first && last) app.select_text(1, {*first, *last});
    return true;
}

bool open_menu_on_first_mark(PdfApp& app) {
    const auto marks = app.review().annotations_on(1);
    if (marks.empty()) return false;
    const document::Annotation& mark = *marks.front();
    kesa_ui::Point at{};
    // The menu is anchored at a highlight's centre or 8 points inside a note's corner; other
    // geometries keep the default point.
    if (const auto* h = std::get_if<document::HighlightGeom>(&mark.geom)) at = {h->x + h->w / 2, h->y + h->h / 2};
    else if (const auto* n = std::get_if<document::NoteGeom>(&mark.geom)) at = {n->x + 8, n->y + 8};
    app.open_mark_menu({MenuTarget::Kind::Annotation, mark.id}, ui::screen_at(app.view(), mark.page, at));
    return true;
}

// The first thread's body, open in its editor with the cursor at its end.
bool edit_first_comment(PdfApp& app) {
    const auto& comments = app.review().items().comments;
    if (comments.empty()) return false;
    return app.edit_comment(comments.front().id);
}

}  // namespace

void set_up_scene(PdfApp& app, std::string_view scene, const std::optional<std::string>& path) {
    if (scene == "loading") return app.show_opening(std::string(kLoadingPath));
    if (scene == "error") return app.set_load_error(std::string(kErrorMessage), engine::OpenErrorKind::Unreadable);
    // Without a path these two scenes fall through and show the sample.
    if ((scene == "reorder" || scene == "import") && path) return app.start_open(*path);
    app.show_sample(build_sample_document());
    if (scene == "page-bubble") {
        app.pin_page_bubble();
        app.when_ready([](PdfApp& a, kesa_ui::State&) {
            ui::go_to_page(a.view(), 2);
            return true;
        });
    } else if (scene == "context-menu") {
        app.when_ready([](PdfApp& a, kesa_ui::State&) { return open_menu_on_first_mark(a); });
    } else if (scene == "search") {
        app.when_ready([](PdfApp& a, kesa_ui::State&) {
            a.search_for(kSearchSceneQuery);
            return true;
        });
    } else if (scene == "selection-hud") {
        app.when_ready([](PdfApp& a, kesa_ui::State&) { return select_word_in_phrase(a); });
    } else if (scene == "edit-comment") {
        app.when_ready([](PdfApp& a, kesa_ui::State&) { return edit_first_comment(a); });
    } else if (scene == "sign") {
        app.when_ready([](PdfApp& a, kesa_ui::State&) {
            a.select_tool(ui::Tool::Sign);
            return true;
        });
    }
}

}  // namespace pdf_viewer::app
