// What the window shows of its room: the offline badge for as long as the
// team room's server is unreachable, and a repair notice once.

#include <gtest/gtest.h>

#include "app/pdf_app.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/app/app_render.h"

namespace pdf_viewer::app {
namespace {

// An in-memory room whose connection and notices the test decides; a team
// room's server cannot be taken down inside a unit test.
class ScriptedRoom : public persist::RecordSet {
public:
    explicit ScriptedRoom(persist::RoomConnection* connection, std::optional<std::string>* notice)
        : m_inner(persist::RecordSet::in_memory()), m_connection(connection), m_notice(notice) {}
    crdt::Document& document() override { return m_inner->document(); }
    std::optional<record::RecordId> identity() const override { return m_inner->identity(); }
    base::Status switch_to(const record::RecordDescriptor& d) override { return m_inner->switch_to(d); }
    base::Status pull() override { return m_inner->pull(); }
    void push() override { m_inner->push(); }
    std::optional<std::string> degraded_reason() const override { return std::nullopt; }
    persist::RoomConnection connection() const override { return *m_connection; }
    std::optional<std::string> take_notice() override { return std::exchange(*m_notice, std::nullopt); }

private:
    std::unique_ptr<persist::RecordSet> m_inner;
    persist::RoomConnection* m_connection;    // owned by the test
    std::optional<std::string>* m_notice;     // owned by the test
};

int amber_pixels(const kesa_ui::FrameHarness& harness) {
    return testing::count_pixels(harness, {300, 56, 980, 110},
                                 [](int r, int g, int b, int) { return r > 240 && g > 220 && g < 250 && b < 220; });
}

TEST(RoomState, TheOfflineBadgeStaysWhileOfflineAndTheRepairNoticeShowsOnce) {
    persist::RoomConnection connection = persist::RoomConnection::Online;
    std::optional<std::string> notice = "The review room was damaged and has been repaired";
    auto harness = kesa_ui::FrameHarness::new_with_theme(kesa_ui::State(kesa_ui::Clock::manual()),
                                                         std::make_unique<PdfApp>(), 1280, 800,
                                                         kesa_ui::Theme::light());
    harness.with_records(std::make_unique<ScriptedRoom>(&connection, &notice));
    auto& app = static_cast<PdfApp&>(harness.root());
    harness.render_frame();
    EXPECT_EQ(app.status_message(), "The review room was damaged and has been repaired");
    EXPECT_FALSE(app.room_offline());
    EXPECT_EQ(amber_pixels(harness), 0);

    connection = persist::RoomConnection::Offline;
    harness.render_frame();
    EXPECT_TRUE(app.room_offline());
    EXPECT_GT(amber_pixels(harness), 500);
    // Long after any toast would have faded, the badge is still there.
    harness.state().clock().advance(std::chrono::seconds(30));
    harness.render_frame();
    harness.render_frame();
    EXPECT_FALSE(app.status_message());
    EXPECT_GT(amber_pixels(harness), 500);

    connection = persist::RoomConnection::Online;
    harness.render_frame();
    EXPECT_FALSE(app.room_offline());
    EXPECT_EQ(amber_pixels(harness), 0);
}

}  // namespace
}  // namespace pdf_viewer::app
