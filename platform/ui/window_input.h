#pragma once
// Pure helpers of the GTK host's input translation, kept apart so they can
// be tested without a display.
// Thread: UI thread only (the GTK host's main loop).

#include <cstdint>

#include <gdk/gdk.h>

#include "platform/ui/event.h"

typedef struct _GtkSettings GtkSettings;

namespace kesa_ui {

// Modifier bits from GDK's modifier state.
std::uint32_t modifiers_from_gdk(GdkModifierType state);

// A key event from GDK's key value and modifier state. Printable keys carry
// their text unless Ctrl, Alt or Super is held (then they are shortcuts).
Key key_event_from_gdk(guint keyval, GdkModifierType state, bool is_repeat);

// Counts successive presses into double and triple clicks: a press of the
// same button within the double-click time and distance of the previous one
// continues the series, up to 3; anything else starts a new series.
class ClickCounter {
public:
    ClickCounter() = default;
    ClickCounter(std::uint32_t max_interval_ms, double max_distance)
        : m_max_interval_ms(max_interval_ms), m_max_distance(max_distance) {}
    static ClickCounter from_gtk_settings(GtkSettings* settings);

    // `time_ms` is the event's time stamp. Returns the click count 1..3.
    int press(Point pos, int button, std::uint32_t time_ms);

private:
    std::uint32_t m_max_interval_ms = 400;
    double m_max_distance = 5;
    int m_count = 0;
    int m_button = 0;
    Point m_pos;
    std::uint32_t m_time = 0;
};

}  // namespace kesa_ui
