/*
 * Turns GDK's modifier masks and key values into the platform's Key events, and folds successive
 * pointer presses into click counts of 1 to 3 that wrap around. No function here touches a display
 * or window.
 */
#include "platform/ui/window_input.h"

#include <cmath>

#include <gtk/gtk.h>

namespace kesa_ui {

std::uint32_t modifiers_from_gdk(GdkModifierType state) {
    std::uint32_t modifiers = kModNone;
    if (state & GDK_SHIFT_MASK) modifiers |= kModShift;
    if (state & GDK_CONTROL_MASK) modifiers |= kModCtrl;
    if (state & GDK_ALT_MASK) modifiers |= kModAlt;
    if (state & GDK_SUPER_MASK) modifiers |= kModSuper;
    return modifiers;
}

Key key_event_from_gdk(guint keyval, GdkModifierType state, bool is_repeat) {
    Key key;
    key.is_repeat = is_repeat;
    key.modifiers = modifiers_from_gdk(state);

    const gunichar ch = gdk_keyval_to_unicode(keyval);
    // The code point is 0 for key values without a character.
    const bool printable = ch != 0 && g_unichar_isprint(ch);
    // Space is printable but keeps its key name here, like the non-printing keys. The zeroed
    // buffer supplies the terminator, which g_unichar_to_utf8 does not write.
    if (printable && ch != ' ') {
        char utf8[8] = {};
        g_unichar_to_utf8(ch, utf8);
        key.key = utf8;
    } else {
        const char* name = gdk_keyval_name(keyval);
        key.key = name ? name : "";
    }
    // Shift does not count, so Shift+a still types text.
    const bool shortcut = key.modifiers & (kModCtrl | kModAlt | kModSuper);
    if (printable && !shortcut) {
        char utf8[8] = {};
        g_unichar_to_utf8(ch, utf8);
        key.text = utf8;
    }
    return key;
}

ClickCounter ClickCounter::from_gtk_settings(GtkSettings* settings) {
    // These defaults stand when settings is null or when GTK reports a non-positive value.
    int time_ms = 400;
    int distance = 5;
    if (settings)
        g_object_get(settings, "gtk-double-click-time", &time_ms, "gtk-double-click-distance",
                     &distance, nullptr);
    return ClickCounter(time_ms > 0 ? std::uint32_t(time_ms) : 400u, distance > 0 ? distance : 5);
}

int ClickCounter::press(Point pos, int button, std::uint32_t time_ms) {
    // The subtraction is unsigned: a time stamp earlier than the last one wraps to a large value
    // and starts a new series.
    const bool continues = m_count > 0 && button == m_button &&
                           time_ms - m_time <= m_max_interval_ms &&
                           std::hypot(pos.x - m_pos.x, pos.y - m_pos.y) <= m_max_distance;
    // Counts 1 → 2 → 3 → 1, so a fourth quick press starts over as a single click.
    m_count = continues ? (m_count % 3) + 1 : 1;
    m_button = button;
    m_pos = pos;
    m_time = time_ms;
    return m_count;
}

}  // namespace kesa_ui
