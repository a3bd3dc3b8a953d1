/*
 * Builds a PdfApp inside a FrameHarness with a manual clock and the light theme, gives the harness
 * an in-memory record set, then writes the recipe to a PDF, opens it and waits for the visuals to
 * settle, all in the constructor. Every input helper goes through send, which hands the event to
 * the app with the harness state and then renders one frame, so anything read afterwards reflects
 * that frame. lines_of polls frames until the session has text for the asked page.
 */
#pragma once
// A headless window on a PDF built from a recipe: the application behind a
// frame harness with an in-memory room, opened and settled, with helpers to
// press, drag and type through the same entry point the window uses.

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "app/pdf_app.h"
#include "document/projections.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app::testing {

// Three Letter pages; the first carries three lines of 12-point text.
inline engine::testing::PdfRecipe text_recipe() {
    engine::testing::PdfRecipe recipe;
    recipe.pages = {engine::testing::BuilderPage{}, engine::testing::BuilderPage{},
                    engine::testing::BuilderPage{}};
    recipe.pages[0].lines = {{72, 700, 12, "The keeper climbed the iron stair."},
                             {72, 684, 12, "He set the great wick alight."},
                             {72, 668, 12, "Ships passed safely all night."}};
    return recipe;
}

class Viewer {
public:
    explicit Viewer(const engine::testing::PdfRecipe& recipe = text_recipe(), std::uint32_t width = 1280,
                    std::uint32_t height = 800)
        : m_harness(kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(kesa_ui::Clock::manual()),
                                                          std::make_unique<PdfApp>(env()), width, height,
                                                          kesa_ui::Theme::light())) {
        // Attached before start_open, so the record set is in place by the time the document
        // opens.
        m_harness.with_records(persist::RecordSet::in_memory());
        const auto path = engine::testing::write_pdf("viewer_test.pdf", recipe);
        app().start_open(path.string());
        // A failed wait is only recorded, not fatal; gtest evaluates the streamed error() only
        // when the check fails, so it is read only when settled holds no value.
        const auto settled = m_harness.wait_for_visuals(std::chrono::seconds(20));
        EXPECT_TRUE(settled.has_value()) << settled.error().message;
        EXPECT_TRUE(app().document_loaded()) << app().load_error().value_or("");
    }

    PdfApp& app() { return static_cast<PdfApp&>(m_harness.root()); }
    kesa_ui::FrameHarness& harness() { return m_harness; }
    crdt::Document& doc() { return *m_harness.state().document(); }
    // Reads a new snapshot on each call, so tests call it again after an action instead of keeping
    // an earlier result.
    document::Projections review() { return document::read_projections(doc()); }

    void frame() { m_harness.render_frame(); }
    // Draws frames until the first page's text has arrived.
    const std::vector<ui::TextLine>& lines_of(std::uint32_t page) {
        // At most 400 rounds of one frame plus a 5 ms sleep, roughly two seconds, for the given
        // page.
        for (int i = 0; i < 400 && !app().session().text_lines(page); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto* lines = app().session().text_lines(page);
        EXPECT_NE(lines, nullptr);
        // A static empty vector keeps the returned reference valid when no text arrived; the
        // EXPECT above has already recorded that failure.
        static const std::vector<ui::TextLine> kNone;
        return lines ? *lines : kNone;
    }

    // Screen point of a page position (page units).
    kesa_ui::Point at(std::uint32_t page, double x, double y) { return ui::screen_at(app().view(), page, {x, y}); }

    bool send(const kesa_ui::Event& event) {
        const bool consumed = app().handle_event(event, m_harness.state());
        frame();
        return consumed;
    }
    void key(std::string name, std::uint32_t modifiers = kesa_ui::kModNone) {
        // Only one-character names such as "+" or "2" carry themselves as text; named keys like
        // "Return" or "Escape" send empty text.
        send(kesa_ui::Key{name, name.size() == 1 ? name : "", modifiers, false});
    }
    // Hovers, presses button 1, then moves in `steps` equal parts so the last move lands exactly
    // on `to`: with from.x 100, to.x 140 and 8 steps the moves go 105, 110, …, 140 before the
    // release.
    void drag(kesa_ui::Point from, kesa_ui::Point to, int steps = 8, std::uint32_t modifiers = kesa_ui::kModNone) {
        send(kesa_ui::PointerMove{from, modifiers});
        send(kesa_ui::PointerPress{from, 1, 1, modifiers});
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            send(kesa_ui::PointerMove{{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, modifiers});
        }
        send(kesa_ui::PointerRelease{to, 1, modifiers});
    }
    void click(kesa_ui::Point p, int button = 1) {
        send(kesa_ui::PointerMove{p});
        send(kesa_ui::PointerPress{p, button, 1});
        send(kesa_ui::PointerRelease{p, button});
    }

private:
    // Answers only MORVA_APP_ID; every other name has no value. The tests compare annotation and
    // comment authors with the string returned here.
    static EnvLookup env() {
        return [](std::string_view name) -> std::optional<std::string> {
            if (name == "MORVA_APP_ID") return std::string("Ada");
            return std::nullopt;
        };
    }
    kesa_ui::FrameHarness m_harness;
};

}  // namespace pdf_viewer::app::testing
