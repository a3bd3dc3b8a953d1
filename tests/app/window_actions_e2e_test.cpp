// Driving a real window from a script: a viewer on a private X display and
// a private session bus publishes its actions; `pdf-viewer-room actions`
// lists them and `invoke` adds a note that the window draws and the room
// keeps, while a destructive action without --yes is refused.

#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/platform_ui/private_bus.h"
#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app::testing {
namespace {

using namespace std::chrono_literals;

// Yellow pixels in the page's top left corner, where a note added from
// outside goes.
int note_pixels(const WindowPicture& picture) {
    const kesa_ui::Point from = letter_window_point(0, 0), to = letter_window_point(100, 100);
    int count = 0;
    for (int y = int(from.y); y < int(to.y) && y < picture.height; ++y)
        for (int x = int(from.x); x < int(to.x) && x < picture.width; ++x) {
            const std::uint32_t c = picture.at(x, y);
            const int r = int(c >> 16), g = int(c >> 8 & 0xff), b = int(c & 0xff);
            count += r > 200 && g > 150 && b < r - 60;
        }
    return count;
}

class WindowActions : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_session.skip_reason()) GTEST_SKIP() << *m_session.skip_reason();
        ASSERT_TRUE(m_session.started()) << "could not start Xvfb";
        m_bus.emplace(m_session.dir());
        if (m_bus->address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    }

    // The room tool's output and exit status, run on the private bus.
    std::string room(const std::string& args) {
        return m_session.run(m_bus->environment() + " " + PV_ROOM_BINARY + " " + args + " 2>&1; echo \"exit=$?\"");
    }

    WindowSession m_session;
    std::optional<kesa_ui::testing::PrivateBus> m_bus;
};

TEST_F(WindowActions, ARoomToolInvocationAddsANoteTheWindowShowsAndTheRoomKeeps) {
    engine::testing::PdfRecipe recipe;
    recipe.pages[0].lines = {{72, 700, 24, "The keeper climbed the iron stair"}};
    const std::string pdf = (m_session.dir() / "scripted.pdf").string();
    std::filesystem::copy_file(engine::testing::write_pdf("window-actions.pdf", recipe), pdf);

    const pid_t viewer = m_session.start_viewer({pdf}, {m_bus->environment(), "MORVA_APP_ID=Ada"});
    const std::string window = m_session.find_window(viewer);
    ASSERT_FALSE(window.empty()) << m_session.log(viewer);

    // The window publishes its pages once the document is open.
    std::string listing;
    for (int i = 0; i < 100 && listing.find("Page 1  <pdf.page:") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        listing = room("actions");
    }
    ASSERT_NE(listing.find("Page 1  <pdf.page:"), std::string::npos) << listing << m_session.log(viewer);
    EXPECT_EQ(listing.rfind("scripted  <pdf.document:", 0), 0u) << listing;
    EXPECT_NE(listing.find("open: Go to page"), std::string::npos) << listing;
    EXPECT_NE(listing.find("duplicate: Duplicate page"), std::string::npos) << listing;
    // A one-page document's page can be neither deleted nor moved.
    EXPECT_EQ(listing.find("Delete page"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Move page"), std::string::npos) << listing;
    EXPECT_NE(listing.find("exit=0"), std::string::npos);

    const std::string json = room("actions --json");
    const auto tree = nlohmann::json::parse(json.substr(0, json.rfind("exit=")), nullptr, false);
    ASSERT_TRUE(tree.is_object()) << json;
    const std::string document = tree["address"];
    std::this_thread::sleep_for(3s);  // the opening toast fades
    const auto before = m_session.capture(window);
    ASSERT_TRUE(before);

    const std::string added = room("invoke '" + document + "' add-note 'hello from a script'");
    EXPECT_NE(added.find("Add note: completed"), std::string::npos) << added;
    EXPECT_NE(added.find("exit=0"), std::string::npos) << added;

    int drawn = 0;
    for (int i = 0; i < 40 && drawn < 40; ++i) {
        std::this_thread::sleep_for(50ms);
        if (auto picture = m_session.capture(window)) drawn = note_pixels(*picture);
    }
    EXPECT_LT(note_pixels(*before), 10);
    EXPECT_GE(drawn, 40) << "the window did not draw the note\n" << m_session.log(viewer);

    nlohmann::json dump;
    for (int i = 0; i < 40; ++i) {  // the autosave writer keeps it within a moment
        const std::string out = room("dump '" + pdf + "'");
        dump = nlohmann::json::parse(out.substr(0, out.rfind("exit=")), nullptr, false);
        if (dump.is_object() && out.find("hello from a script") != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(dump.is_object());
    EXPECT_NE(dump.dump().find("hello from a script"), std::string::npos) << dump.dump(2);
    EXPECT_NE(dump.dump().find("\"Ada\""), std::string::npos) << dump.dump(2);

    // Opening another file replaces the document on screen: only with --yes.
    const std::string refused = room("invoke '" + document + "' open '" + pdf + "'");
    EXPECT_NE(refused.find("“Open PDF” is destructive and needs confirmation; pass --yes to run it"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("exit=1"), std::string::npos) << refused;
    const std::string unknown = room("invoke pdf.shelf:1 open");
    EXPECT_NE(unknown.find("nothing is published at “pdf.shelf:1”"), std::string::npos) << unknown;

    EXPECT_EQ(m_session.stop(viewer), 0) << m_session.log(viewer);
    const std::string gone = room("actions");
    EXPECT_NE(gone.find("no PDF Viewer window is running on the session bus"), std::string::npos) << gone;
    EXPECT_NE(gone.find("exit=1"), std::string::npos) << gone;
}

}  // namespace
}  // namespace pdf_viewer::app::testing
