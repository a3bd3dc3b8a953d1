#pragma once
// Click counting for text selection: a press within kInterval and kDistance
// of the previous press continues its series, Single → Double → Triple →
// Single again; any other press starts a new series.
// Thread: UI thread only.

#include <optional>

#include "platform/ui/clock.h"
#include "platform/ui/geometry.h"

namespace kesa_ui::gesture {

enum class ClickKind { Single, Double, Triple };

class DragSelect {
public:
    static constexpr Millis kInterval{400};
    static constexpr double kDistance = 4;  // Euclidean, logical pixels

    // Counts a press at `pos`. A `click_count_hint` above 1 (the host's own
    // count, from PointerPress::click_count) wins over the local count: 2 is
    // Double, 3 or more Triple; the series continues from it.
    ClickKind press(Point pos, Instant now, int click_count_hint = 1);
    // Forgets the series; the next press is Single.
    void reset() { m_last.reset(); }

private:
    struct LastPress {
        Point pos;
        Instant at;
        int count = 1;
    };
    std::optional<LastPress> m_last;
};

}  // namespace kesa_ui::gesture
