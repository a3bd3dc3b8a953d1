// The scenes that show the page rail's work: "reorder" holds a thumbnail in
// a drag, "import" writes the demo picture and imports it after the current
// page, or is refused on the sample, which has no PDF behind it.

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/demo_import_image.h"
#include "app/launch_hooks.h"
#include "app/pdf_app.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/launch_args.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app {
namespace {

struct SceneRun {
    kesa_ui::FrameHarness harness;
    PdfApp& app() { return static_cast<PdfApp&>(harness.root()); }
};

// The scene built as the screenshot command builds it, settled.
SceneRun run_scene(std::string scene, std::optional<std::filesystem::path> pdf) {
    kesa_ui::LaunchArgs args;
    args.scene = std::move(scene);
    if (pdf) args.positional.push_back(pdf->string());
    SceneRun run{kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(), build_root_widget(args), 1280, 800,
                                                       kesa_ui::Theme::light())};
    run.harness.with_records(persist::RecordSet::in_memory());
    const auto settled = run.harness.wait_for_visuals(std::chrono::seconds(20));
    EXPECT_TRUE(settled.has_value()) << settled.error().message;
    return run;
}

std::filesystem::path three_page_pdf() {
    engine::testing::PdfRecipe recipe;
    recipe.pages = {engine::testing::BuilderPage{}, engine::testing::BuilderPage{}, engine::testing::BuilderPage{}};
    return engine::testing::write_pdf("scene.pdf", recipe);
}

TEST(Scenes, ReorderHoldsTheThirdThumbnailOverTheSecondSlot) {
    for (const auto& pdf : {std::optional<std::filesystem::path>{}, std::optional{three_page_pdf()}}) {
        SceneRun run = run_scene("reorder", pdf);
        const kesa_ui::PageSidebar& rail = run.app().rail();
        EXPECT_TRUE(rail.dragging()) << (pdf ? "pdf" : "sample");
        EXPECT_EQ(rail.dragged_index(), 2u);
        EXPECT_EQ(rail.drop_index(), 1u);
        EXPECT_FALSE(run.app().busy());  // held, not waiting: the screenshot can be taken
    }
}

TEST(Scenes, ImportAddsTheDemoPictureAfterTheCurrentPageOrIsRefusedOnTheSample) {
    std::filesystem::remove(demo_import_image_path());
    SceneRun imported = run_scene("import", three_page_pdf());
    const auto& plan = imported.app().composed_plan();
    ASSERT_EQ(plan.size(), 4u);
    ASSERT_TRUE(plan[1].imported.has_value());
    EXPECT_EQ(imported.app().view().current_page, 2u);
    EXPECT_EQ(imported.app().status_message(),
              "Imported pages are shared with collaborators; Save exports a flattened PDF");
    EXPECT_TRUE(std::filesystem::exists(demo_import_image_path()));  // left behind for the user to see

    SceneRun refused = run_scene("import", std::nullopt);
    EXPECT_EQ(refused.app().status_message(), "Importing pages needs the PDF worker");
    EXPECT_EQ(refused.app().page_count(), 6u);
}

}  // namespace
}  // namespace pdf_viewer::app
