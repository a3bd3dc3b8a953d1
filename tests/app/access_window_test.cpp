// The accessibility bridge on a private X display: the stand-ins follow the
// tree cheaply and carry actions back, and a real AT-SPI client (on a
// private session bus with the accessibility registry) reads the viewer's
// toolbar and thumbnails and moves its view with "Next page".

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/ui/access_bridge.h"
#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app::testing {
namespace {

using kesa_ui::AccessAction;
using kesa_ui::AccessNode;
using kesa_ui::AccessRole;

// The second test skips unless this launcher exists and is executable; access() with X_OK checks
// that before anything else starts.
constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

// Each test gets its own WindowSession, a private X display, and SetUp runs before every test
// body, so a body may assume the display is running.
class AccessWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip reason is checked before started(), so a machine without the needed tools skips
        // instead of failing.
        if (m_session.skip_reason()) GTEST_SKIP() << *m_session.skip_reason();
        ASSERT_TRUE(m_session.started()) << "could not start Xvfb";
    }
    // Finds the session's DISPLAY entry and strips the 8-character "DISPLAY=" prefix, so
    // "DISPLAY=:99" gives ":99"; returns an empty string if the session sets none.
    std::string display() const {
        for (const std::string& e : m_session.environment())
            if (e.starts_with("DISPLAY=")) return e.substr(8);
        return {};
    }
    WindowSession m_session;
};

// One call the bridge made back to the application, kept in call order; value is expected to be
// set only for SetValue.
struct Performed {
    std::string id;
    AccessAction action;
    std::optional<std::string> value;
};

// The toolbar label and the signer text are parameters, so successive syncs can differ in exactly
// one node; the toggle starts checked, and semantic_action_bindings runs on the whole tree before
// it is returned.
AccessNode tree(std::string toolbar_label, std::string signer) {
    // Built apart and appended last, the field becomes the application's second child,
    // children[1], after the toolbar.
    AccessNode field{
        .role = AccessRole::TextField, .label = "Signer name", .id = "pdf.signer", .rect = {10, 60, 200, 90}};
    field.text = std::move(signer);
    return kesa_ui::semantic_action_bindings(
        AccessNode{.role = AccessRole::Application, .label = "PDF Viewer"}.with_children(
            {AccessNode{
                 .role = AccessRole::Toolbar, .label = std::move(toolbar_label), .rect = {0, 0, 400, 56}}
                 .with_children({AccessNode{.role = AccessRole::Button,
                                            .label = "Next page",
                                            .id = "pdf.next-page",
                                            .rect = {10, 10, 44, 44}},
                                 AccessNode{.role = AccessRole::Toggle,
                                            .label = "Page thumbnails",
                                            .id = "pdf.toggle-rail",
                                            .rect = {50, 10, 84, 44},
                                            .checked = true}}),
             field}));
}

// Follows sibling links from the first child; index 1 gives the second child, and nullptr comes
// back when the parent has n or fewer children.
GtkWidget* nth_child(GtkWidget* parent, int n) {
    GtkWidget* child = gtk_widget_get_first_child(parent);
    while (child && n-- > 0) child = gtk_widget_get_next_sibling(child);
    return child;
}

TEST_F(AccessWindow, StandInsFollowTheTreeWhereItChangedAndCarryActionsBack) {
    // Points GTK at the fixture's private display; GTK_A11Y=none turns off GTK's own accessibility
    // backend, and GSK_RENDERER selects the cairo software renderer.
    setenv("DISPLAY", display().c_str(), 1);
    setenv("GTK_A11Y", "none", 1);
    setenv("GSK_RENDERER", "cairo", 1);
    // gtk_init_check reports failure instead of aborting, and it must succeed before the bridge
    // creates any widget.
    ASSERT_TRUE(gtk_init_check());
    std::vector<Performed> performed;
    // The callback only records what it receives; it never changes the tree, so every later count
    // comes from the syncs alone.
    kesa_ui::AccessBridge bridge(
        [&](const std::string& id, AccessAction action, const std::optional<std::string>& value) {
            performed.push_back({id, action, value});
        });
    bridge.sync(tree("Document tools", "Ada"));
    EXPECT_EQ(bridge.counts().created, 4u);  // toolbar, its two buttons, the field

    // The same tree again touches nothing; one label updates one stand-in.
    bridge.sync(tree("Document tools", "Ada"));
    // The counters are cumulative, so unchanged totals mean the second identical sync created and
    // updated nothing.
    EXPECT_EQ(bridge.counts().created, 4u);
    EXPECT_EQ(bridge.counts().updated, 0u);
    bridge.sync(tree("Tools", "Ada"));
    EXPECT_EQ(bridge.counts().created, 4u);
    EXPECT_EQ(bridge.counts().updated, 1u);
    // A node that becomes another kind of widget is made anew in its place.
    AccessNode changed = tree("Tools", "Ada");
    // children[0] is the toolbar, and its children[1] is the thumbnails toggle; a Heading needs a
    // different widget kind.
    changed.children[0].children[1].role = AccessRole::Heading;
    // Bindings are recomputed so the changed node's actions follow its new role.
    changed = kesa_ui::semantic_action_bindings(std::move(changed));
    bridge.sync(changed);
    // The replacement counts once each way: 4 + 1 gives 5 created, and 0 + 1 gives 1 removed.
    EXPECT_EQ(bridge.counts().created, 5u);
    EXPECT_EQ(bridge.counts().removed, 1u);
    GtkWidget* toolbar = nth_child(bridge.layer(), 0);
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(nth_child(toolbar, 1))),
              GTK_ACCESSIBLE_ROLE_HEADING);
    // Syncing the original tree makes the heading a toggle again before it is pressed.
    bridge.sync(tree("Tools", "Ada"));

    // Pressing a stand-in performs its node's action; a client's new text
    // reaches the field's node once, as the text it leaves.
    EXPECT_TRUE(gtk_widget_activate_action(nth_child(toolbar, 0), "access.activate", nullptr));
    EXPECT_TRUE(gtk_widget_activate_action(nth_child(toolbar, 1), "access.activate", nullptr));
    GtkWidget* field = nth_child(bridge.layer(), 1);
    ASSERT_TRUE(GTK_IS_EDITABLE(field));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(field)), "Ada");
    // Clearing and retyping are two edits, but only one SetValue carrying the final text is
    // expected, and only after the main loop runs below.
    gtk_editable_set_text(GTK_EDITABLE(field), "");
    gtk_editable_set_text(GTK_EDITABLE(field), "Grace");
    // Dispatches pending main-context sources without blocking until none remain, so deferred
    // reports reach the callback before the count is taken.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Two presses and one text report make three calls, in that order.
    ASSERT_EQ(performed.size(), 3u);
    EXPECT_EQ(performed[0].id, "pdf.next-page");
    EXPECT_EQ(performed[0].action, AccessAction::Activate);
    EXPECT_EQ(performed[1].id, "pdf.toggle-rail");
    EXPECT_EQ(performed[1].action, AccessAction::Toggle);
    EXPECT_EQ(performed[2].id, "pdf.signer");
    EXPECT_EQ(performed[2].action, AccessAction::SetValue);
    EXPECT_EQ(performed[2].value, "Grace");
    // The bridge's own updates of the field are not sent back.
    bridge.sync(tree("Tools", "Grace Hopper"));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(performed.size(), 3u);
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(field)), "Grace Hopper");
    // A masked field's stand-in hides its text from clients too.
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(field)));
    AccessNode masked = tree("Tools", "Grace Hopper");
    masked.children[1].masked = true;
    bridge.sync(masked);
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(field)));
}

// A zero exit status from the shell means the import succeeded; all output is discarded.
bool python_has_pyatspi() {
    return std::system("/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1") == 0;
}

TEST_F(AccessWindow, ScreenReaderListsTheToolbarAndThumbnailsAndMovesTheView) {
    if (access(kLauncher, X_OK) != 0 || std::system("command -v dbus-run-session >/dev/null") != 0 ||
        !python_has_pyatspi())
        GTEST_SKIP() << "the AT-SPI bus, dbus-run-session or python3-pyatspi is not installed";
    namespace recipes = pdf_viewer::engine::testing;
    recipes::PdfRecipe recipe;
    // Three identical 612 × 792 point pages, so the client can see three thumbnails and step from
    // page 1 to page 2.
    recipe.pages.assign(3, recipes::BuilderPage{"0 0 612 792", 0, "A page of text"});
    const std::string pdf = recipes::write_pdf("access-window.pdf", recipe).string();

    // The session's own settings keep accessibility off; this client needs it on.
    const std::string output = m_session.run(
        "env -u GTK_A11Y -u NO_AT_BRIDGE dbus-run-session -- /usr/bin/python3 " + std::string(PV_SOURCE_DIR) +
        "/tests/app/access_client.py " + PV_VIEWER_BINARY + " " + pdf);
    // The result is the last line that starts with "{", so earlier log lines are skipped:
    // "log\n{...}" yields "{...}". With no such line, the whole output is parsed.
    const auto line = output.rfind("\n{");
    const std::string json_text = output.substr(line == std::string::npos ? 0 : line + 1);
    // Parsing without exceptions turns invalid JSON into a discarded value, which is reported
    // along with the full output.
    const auto seen = nlohmann::json::parse(json_text, nullptr, false);
    ASSERT_FALSE(seen.is_discarded()) << output;
    ASSERT_FALSE(seen.contains("error")) << output;

    // Each expected label must appear somewhere among the toolbar's labels, in any order; extra
    // labels are allowed.
    const std::vector<std::string> toolbar = seen["toolbar"];
    for (const char* label : {"Open PDF", "Save annotated PDF", "Previous page", "Next page", "Zoom in",
                              "Page thumbnails", "Review sidebar", "Highlight"})
        EXPECT_NE(std::find(toolbar.begin(), toolbar.end(), label), toolbar.end()) << label << "\n" << output;
    EXPECT_EQ(seen["pages"], nlohmann::json({"Page 1", "Page 2", "Page 3"})) << output;
    EXPECT_EQ(seen["actions"], nlohmann::json({"access.activate"})) << output;
    // Only the prefix of the status text is compared, before and after the client presses Next
    // page.
    EXPECT_TRUE(seen["before"].get<std::string>().starts_with("Page 1 of 3")) << output;
    EXPECT_TRUE(seen["after"].get<std::string>().starts_with("Page 2 of 3")) << output;
}

}  // namespace
}  // namespace pdf_viewer::app::testing
