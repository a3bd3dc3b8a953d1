/*
 * Counts a press from the host's click count when it exceeds 1, otherwise from the last press if
 * near in time and place.
 */
#include "platform/ui/drag_select.h"

#include <algorithm>
#include <cmath>

namespace kesa_ui::gesture {

ClickKind DragSelect::press(Point pos, Instant now, int click_count_hint) {
    int count = 1;
    if (click_count_hint > 1) {
        count = std::min(click_count_hint, 3);
    } else if (m_last && now - m_last->at <= kInterval && now >= m_last->at &&
               std::hypot(pos.x - m_last->pos.x, pos.y - m_last->pos.y) <= kDistance) {
        // Count cycles 1, 2, 3, then 3 % 3 + 1 = 1; the now >= check rejects a clock that went
        // backward.
        count = m_last->count % 3 + 1;
    }
    m_last = LastPress{pos, now, count};
    switch (count) {
    case 2: return ClickKind::Double;
    case 3: return ClickKind::Triple;
    default: return ClickKind::Single;
    }
}

}  // namespace kesa_ui::gesture
