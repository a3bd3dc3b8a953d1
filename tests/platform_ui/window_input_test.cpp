/*
 * Checks key translation from GDK and click counting. key_event_from_gdk keeps the key name and
 * modifiers, but gives no text under Ctrl or for keys such as Escape and Page_Down. ClickCounter
 * counts consecutive presses into double and triple clicks.
 */
#include "platform/ui/window_input.h"

#include <gtest/gtest.h>

namespace kesa_ui {
namespace {

TEST(KeyEventFromGdk, ShortcutsCarryNoTextButKeepTheirKey) {
    struct Case {
        guint keyval;
        GdkModifierType state;
        const char* key;
        const char* text;
        std::uint32_t modifiers;
    };
    const Case cases[] = {
        {GDK_KEY_w, GdkModifierType(0), "w", "w", kModNone},
        {GDK_KEY_W, GDK_SHIFT_MASK, "W", "W", kModShift},
        {GDK_KEY_o, GDK_CONTROL_MASK, "o", "", kModCtrl},
        {GDK_KEY_0, GdkModifierType(0), "0", "0", kModNone},
        {GDK_KEY_space, GdkModifierType(0), "space", " ", kModNone},
        {GDK_KEY_Escape, GdkModifierType(0), "Escape", "", kModNone},
        {GDK_KEY_Page_Down, GDK_ALT_MASK, "Page_Down", "", kModAlt},
        {GDK_KEY_eacute, GdkModifierType(0), "é", "é", kModNone},
    };
    for (const Case& c : cases) {
        // The third argument is the repeat flag, passed through to is_repeat.
        const Key key = key_event_from_gdk(c.keyval, c.state, false);
        EXPECT_EQ(key.key, c.key);
        EXPECT_EQ(key.text, c.text) << c.key;
        EXPECT_EQ(key.modifiers, c.modifiers) << c.key;
    }
    EXPECT_TRUE(key_event_from_gdk(GDK_KEY_j, GdkModifierType(0), true).is_repeat);
}

TEST(ClickCounter, CountsDoubleAndTripleClicksOnlyWhenCloseInTimeAndPlace) {
    ClickCounter clicks(400, 5);
    // Presses 200 ms and about a pixel apart climb to 3. A fourth press resets the count to 1, and
    // so do a 500 ms gap, a 19-pixel move and a change of button.
    EXPECT_EQ(clicks.press({10, 10}, 1, 1000), 1);
    EXPECT_EQ(clicks.press({11, 10}, 1, 1200), 2);
    EXPECT_EQ(clicks.press({11, 11}, 1, 1400), 3);
    EXPECT_EQ(clicks.press({11, 11}, 1, 1500), 1);  // a fourth press starts over
    EXPECT_EQ(clicks.press({11, 11}, 1, 2000), 1);  // too late
    EXPECT_EQ(clicks.press({30, 11}, 1, 2100), 1);  // too far
    EXPECT_EQ(clicks.press({30, 11}, 3, 2200), 1);  // other button
}

}  // namespace
}  // namespace kesa_ui
