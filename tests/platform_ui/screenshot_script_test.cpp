// Scripted screenshot runs: view operations applied through the root widget
// and its view state written next to the PNG, from the harness up to the
// launcher's exit status.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/frame_harness.h"
#include "platform/ui/launch.h"
#include "platform/ui/scene.h"
#include "platform/ui/widget.h"

namespace kesa_ui {
namespace {

// The only operation type ScriptedWidget handles; any other makes apply_operation return false.
constexpr std::string_view kType = "test.operation";
// The one operation ScriptedWidget rejects with a decoder error.
constexpr std::string_view kBadOperation = R"({"GoToPage":{}})";

// What a ScriptedWidget saw; shared so a test can read it after the
// launcher has dropped the widget.
struct ScriptLog {
    int frames = 0;
    std::vector<std::string> applied;
    std::vector<int> frames_at_apply;  // frames drawn before each operation arrived
};

class ScriptedWidget : public Widget {
  public:
    ScriptedWidget(std::shared_ptr<ScriptLog> log, bool has_state = true)
        : m_log(std::move(log)), m_has_state(has_state) {}

    std::string_view type_name() const override { return "test::ScriptedWidget"; }
    void layout(const LayoutContext& ctx) override { m_bounds = ctx.bounds; }
    void draw(DrawContext& ctx) override {
        ++m_log->frames;
        ctx.scene.fill_rect(m_bounds, Color::hex(0x30a050));
    }
    // false means not handled, a failure means handled but invalid, true means applied and logged
    // with the frame count so far.
    base::Result<bool> apply_operation(std::string_view type, std::string_view json) override {
        if (type != kType) return false;
        if (json == kBadOperation) return base::fail("missing field `page`");
        m_log->applied.emplace_back(json);
        m_log->frames_at_apply.push_back(m_log->frames);
        return true;
    }
    std::optional<std::string> view_state_json() const override {
        // Without state, the harness reports that the window has nothing to write and creates no
        // file.
        if (!m_has_state) return std::nullopt;
        // Doubled braces are literal; after one frame and no operations this gives
        // {"frames":1,"applied":0}.
        return fmt::format(R"({{"frames":{},"applied":{}}})", m_log->frames, m_log->applied.size());
    }

  private:
    std::shared_ptr<ScriptLog> m_log;
    bool m_has_state;
    Rect m_bounds;
};

FrameHarness make_harness(std::shared_ptr<ScriptLog> log, bool has_state = true) {
    // A 32×24 harness on a manual clock, with the log shared with the widget.
    return FrameHarness::new_with_theme(State(Clock::manual()),
                                        std::make_unique<ScriptedWidget>(std::move(log), has_state), 32, 24,
                                        Theme::light());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreenshotScript, AppliesOperationsInOrderWithAFrameAfterEach) {
    auto log = std::make_shared<ScriptLog>();
    auto harness = make_harness(log);
    harness.render_frame();
    const std::vector<std::string> ops = {R"("NextPage")", R"({"GoToPage":{"page":3}})", R"("ZoomIn")"};
    ASSERT_TRUE(harness.apply_operations(kType, ops).has_value());
    EXPECT_EQ(log->applied, ops);
    // The first frame comes from render_frame; each later count shows one frame was drawn after
    // the previous operation, and the total 4 is that first frame plus one per operation.
    EXPECT_EQ(log->frames_at_apply, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log->frames, 4);
}

TEST(ScreenshotScript, StopsAtTheFirstOperationThatFails) {
    struct Case {
        const char* name;
        std::string_view type;
        std::vector<std::string> ops;
        std::string message;
        std::vector<std::string> applied;
    };
    const std::vector<Case> cases = {
        {"decoder error",
         kType,
         {R"("NextPage")", std::string(kBadOperation), R"("ZoomIn")"},
         "missing field `page`",
         {R"("NextPage")"}},
        {"type the widget does not handle",
         "other.operation",
         {R"("NextPage")"},
         R"(Operation not handled: "NextPage")",
         {}},
    };
    // In the first case ZoomIn follows the failing operation and is never applied; in the second
    // the message quotes the unhandled operation's JSON.
    for (const auto& c : cases) {
        auto log = std::make_shared<ScriptLog>();
        auto harness = make_harness(log);
        auto status = harness.apply_operations(c.type, c.ops);
        ASSERT_FALSE(status.has_value()) << c.name;
        EXPECT_EQ(status.error().message, c.message) << c.name;
        EXPECT_EQ(log->applied, c.applied) << c.name;
    }
}

TEST(ScreenshotScript, WritesTheViewStateOrSaysWhyNot) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto path = dir / "kesa_ui_view_state_test.json";
    // Removes a file left by an earlier run, so the exists check at the end means something.
    std::filesystem::remove(path);

    auto log = std::make_shared<ScriptLog>();
    auto harness = make_harness(log);
    harness.render_frame();
    ASSERT_TRUE(harness.write_view_state(path).has_value());
    EXPECT_EQ(read_file(path), "{\"frames\":1,\"applied\":0}\n");
    std::filesystem::remove(path);

    auto unwritable = harness.write_view_state("/nonexistent-dir/state.json");
    ASSERT_FALSE(unwritable.has_value());
    // The error names the path it could not write.
    EXPECT_NE(unwritable.error().message.find("/nonexistent-dir/state.json"), std::string::npos);

    auto stateless = make_harness(std::make_shared<ScriptLog>(), false);
    auto none = stateless.write_view_state(path);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().message, "the window has no view state to write");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A launcher run whose renderer scripts the harness the way an application does:
// settle, apply the operations, settle again, draw the PNG, write the state.
struct LaunchRun {
    std::shared_ptr<ScriptLog> log = std::make_shared<ScriptLog>();
    int status = -1;
    std::string stderr_text;

    explicit LaunchRun(std::vector<std::string> args) {
        LaunchDescription description;
        // The lambda holds its own copy of the shared log, so the counts outlive the harness and
        // widget. Each TRY_STATUS returns at the first failure, so a failed operation leaves both
        // PNG and state unwritten.
        description.render_screenshot = [log = log](const LaunchArgs& launch) -> base::Status {
            auto harness = make_harness(log);
            TRY_STATUS(harness.wait_for_visuals(std::chrono::seconds(5)));
            TRY_STATUS(harness.apply_operations(kType, launch.operations));
            TRY_STATUS(harness.wait_for_visuals(std::chrono::seconds(5)));
            TRY_STATUS(harness.render_png(*launch.screenshot_path));
            if (launch.state_path) TRY_STATUS(harness.write_view_state(*launch.state_path));
            return {};
        };
        // The program name prefixes launcher messages, as the stderr check below shows.
        args.insert(args.begin(), "pdf-viewer");
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        ::testing::internal::CaptureStderr();
        status = launch::run(description, static_cast<int>(argv.size()), argv.data());
        stderr_text = ::testing::internal::GetCapturedStderr();
    }
};

TEST(ScreenshotScript, LauncherAppliesOpsThenWritesPngAndStateAfterTheLastFrame) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto png = dir / "kesa_ui_script_ok.png";
    const auto state = dir / "kesa_ui_script_ok.json";
    std::filesystem::remove(png);
    std::filesystem::remove(state);

    // Operations come both as --op X and as --op=X, interleaved with --state, and must be applied
    // in the order given.
    LaunchRun run({"--screenshot", png.string(), "--op", R"("NextPage")", "--state", state.string(),
                   R"(--op={"GoToPage":{"page":2}})"});
    ASSERT_EQ(run.status, launch::kExitOk) << run.stderr_text;
    EXPECT_EQ(run.log->applied, (std::vector<std::string>{R"("NextPage")", R"({"GoToPage":{"page":2}})"}));
    EXPECT_TRUE(std::filesystem::exists(png));
    // The frame count depends on the waits, so the expected state is built from the log's own
    // count.
    EXPECT_EQ(read_file(state), fmt::format("{{\"frames\":{},\"applied\":2}}\n", run.log->frames));
    std::filesystem::remove(png);
    std::filesystem::remove(state);
}

TEST(ScreenshotScript, ABadOperationExitsWithStatusOneAndWritesNothing) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto png = dir / "kesa_ui_script_bad.png";
    const auto state = dir / "kesa_ui_script_bad.json";
    std::filesystem::remove(png);
    std::filesystem::remove(state);

    LaunchRun run({"--screenshot", png.string(), "--state", state.string(), "--op",
                   std::string(kBadOperation), "--op", R"("ZoomIn")"});
    EXPECT_EQ(run.status, launch::kExitFailure);
    EXPECT_EQ(run.stderr_text, "pdf-viewer: missing field `page`\n");
    // The bad operation comes first, so nothing is applied and ZoomIn is never reached.
    EXPECT_TRUE(run.log->applied.empty());
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(std::filesystem::exists(state));
}

}  // namespace
}  // namespace kesa_ui
