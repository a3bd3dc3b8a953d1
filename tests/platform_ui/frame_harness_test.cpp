/*
 * Drives a widget through the frame harness offscreen and checks what the frame contract delivers
 * to it. The probe widget counts updates and draws, and records its layout bounds and the last
 * resize. It paints its whole bounds in one colour so pixels can be read back, and it stays busy
 * for a set number of draws. The tests cover waiting for the widget to settle, resizing, timing
 * out, writing a PNG, and switching the shared record set to the record the widget names.
 */
#include "platform/ui/frame_harness.h"

#include <filesystem>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/store/record_set.h"
#include "platform/ui/scene.h"
#include "platform/ui/widget.h"

namespace kesa_ui {
namespace {

// A widget that stays busy for a number of frames and records what the
// frame contract delivered.
class ProbeWidget : public Widget {
public:
    // Counted down once per draw; while it is above zero, busy() keeps the harness rendering.
    int busy_frames = 0;
    int frames = 0;
    int updates = 0;
    Rect laid_out;
    std::optional<record::RecordDescriptor> record;

    std::string_view type_name() const override { return "test::ProbeWidget"; }
    void update(State&) override { ++updates; }
    void layout(const LayoutContext& ctx) override { laid_out = ctx.bounds; }
    // Only Resize events are remembered, and the handler returns false so no event is ever
    // reported as consumed.
    bool handle_event(const Event& event, State&) override {
        if (const auto* resize = std::get_if<Resize>(&event)) resized = Size{resize->w, resize->h};
        return false;
    }
    std::optional<Size> resized;
    void draw(DrawContext& ctx) override {
        ++frames;
        // Filling the whole laid-out rect lets the tests read this colour back from any pixel
        // inside it, including the far corner.
        ctx.scene.fill_rect(laid_out, Color::hex(0x2040ff));
        if (busy_frames > 0) --busy_frames;
    }
    bool busy() const override { return busy_frames > 0; }
    std::optional<record::RecordDescriptor> annotation_record() const override { return record; }
};

// Every harness starts on a manual clock and the light theme, at 64 × 48 unless a size is given.
FrameHarness make_harness(std::unique_ptr<ProbeWidget> widget, std::uint32_t w = 64,
                          std::uint32_t h = 48) {
    return FrameHarness::new_with_theme(State(Clock::manual()), std::move(widget), w, h,
                                        Theme::light());
}

TEST(FrameHarness, WaitsUntilTheWidgetSettles) {
    auto widget = std::make_unique<ProbeWidget>();
    widget->busy_frames = 3;
    auto harness = make_harness(std::move(widget));
    ASSERT_TRUE(harness.wait_for_visuals(std::chrono::seconds(5)).has_value());
    // root() gives back the widget passed to make_harness, so the cast recovers the probe for
    // inspection.
    auto& probe = static_cast<ProbeWidget&>(harness.root());
    // Three busy draws count down to zero, so the wait stops after exactly three frames, each
    // preceded by one update.
    EXPECT_EQ(probe.frames, 3);
    EXPECT_EQ(probe.updates, probe.frames);
    EXPECT_EQ(probe.laid_out, (Rect{0, 0, 64, 48}));
}

TEST(FrameHarness, AResizeReachesTheWidgetAndTheNextFrameFillsTheNewSize) {
    auto harness = make_harness(std::make_unique<ProbeWidget>());
    auto& probe = static_cast<ProbeWidget&>(harness.root());
    harness.resize(120, 30);
    ASSERT_TRUE(probe.resized);
    EXPECT_EQ(probe.resized->width, 120);
    EXPECT_EQ(probe.resized->height, 30);
    harness.render_frame();
    EXPECT_EQ(probe.laid_out, (Rect{0, 0, 120, 30}));
    EXPECT_EQ(harness.width(), 120u);
    // The fill colour 0x2040ff with full alpha appended, so pixel_rgba packs red, green, blue and
    // alpha from the high byte down.
    EXPECT_EQ(harness.pixel_rgba(119, 29), 0x2040ffffu) << "the far corner of the new surface is drawn";
    harness.resize(0, 0);  // taken as 1 × 1
    harness.render_frame();
    EXPECT_EQ(probe.laid_out, (Rect{0, 0, 1, 1}));
}

TEST(FrameHarness, ReportsATimeoutForAWidgetThatNeverSettles) {
    auto widget = std::make_unique<ProbeWidget>();
    // Far more draws than 100 ms allows, so the wait has to give up.
    widget->busy_frames = 1 << 30;
    auto harness = make_harness(std::move(widget));
    auto status = harness.wait_for_visuals(std::chrono::milliseconds(100));
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message, "Timed out waiting for visuals after 0.1 s");
}

TEST(FrameHarness, WritesAPngOfTheRequestedSize) {
    const auto path = std::filesystem::temp_directory_path() / "kesa_ui_harness_test.png";
    std::filesystem::remove(path);
    auto harness = make_harness(std::make_unique<ProbeWidget>(), 90, 60);
    ASSERT_TRUE(harness.render_png(path).has_value());
    EXPECT_EQ(harness.pixel_rgba(45, 30), 0x2040ffffu);

    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 90);
    EXPECT_EQ(cairo_image_surface_get_height(png), 60);
    cairo_surface_destroy(png);
    std::filesystem::remove(path);

    auto failed = harness.render_png("/nonexistent-dir/x.png");
    ASSERT_FALSE(failed.has_value());
    // A failed write names the path it could not write in its error message.
    EXPECT_NE(failed.error().message.find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST(FrameHarness, SwitchesTheSharedDocumentToTheWidgetsRecord) {
    auto widget = std::make_unique<ProbeWidget>();
    const auto id = record::RecordId::derived("annotations", "file:/tmp/a.pdf");
    widget->record = record::RecordDescriptor{id, "annotation-set", "file:/tmp/a.pdf", std::nullopt, "", {}};
    auto harness = make_harness(std::move(widget));
    harness.with_records(persist::RecordSet::in_memory());
    // Attaching a record set alone sets no identity; the first rendered frame adopts the widget's
    // annotation record.
    EXPECT_FALSE(harness.state().records()->identity().has_value());
    harness.render_frame();
    ASSERT_TRUE(harness.state().records()->identity().has_value());
    EXPECT_EQ(*harness.state().records()->identity(), id);
}

}  // namespace
}  // namespace kesa_ui
