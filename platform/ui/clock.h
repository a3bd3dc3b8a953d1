#pragma once
// The monotonic clock that drives every timer of the toolkit (tooltip delay,
// toast fade, bubble hide). A manual clock lets tests step time.
// Thread: UI thread only.

#include <chrono>

namespace kesa_ui {

using Instant = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
public:
    // The system's monotonic clock.
    static Clock system() { return Clock(false); }
    // A clock that stands still until advanced; starts at an arbitrary instant.
    static Clock manual() { return Clock(true); }

    Instant now() const { return m_manual ? m_manual_now : std::chrono::steady_clock::now(); }
    bool is_manual() const { return m_manual; }
    // Moves a manual clock forward; a system clock ignores this.
    void advance(Millis step) {
        if (m_manual) m_manual_now += step;
    }

private:
    explicit Clock(bool manual) : m_manual(manual), m_manual_now(Instant{} + std::chrono::hours(1)) {}
    bool m_manual;
    Instant m_manual_now;
};

}  // namespace kesa_ui
