/*
 * Checks the click-count detector: each press carries a position, a time from a manual clock and
 * the host's own count, and the detector answers Single, Double or Triple. The table covers the
 * time and distance limits, starting over after a triple or a slow press, and the host's count
 * overriding or seeding a series.
 */
#include "platform/ui/drag_select.h"

#include <gtest/gtest.h>

namespace kesa_ui::gesture {
namespace {

TEST(DragSelect, CountsPressesCloseInTimeAndPlace) {
    struct Press {
        Millis after;  // since the previous press
        Point pos;
        // The count the host reported for this press; 1 leaves the answer to the detector's own
        // timing and distance tests.
        int hint;
        ClickKind expected;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    // Per the cases, a gap of 400 ms still continues a series but 401 does not. Moving 4 px along
    // x still counts, while 3 px along both axes does not. After a Triple the next press starts
    // over. A host count above 3 still reports Triple.
    const Case cases[] = {
        {"double then triple then single again",
         {{Millis(0), {10, 10}, 1, ClickKind::Single},
          {Millis(200), {11, 10}, 1, ClickKind::Double},
          {Millis(400), {12, 12}, 1, ClickKind::Triple},
          {Millis(100), {12, 12}, 1, ClickKind::Single}}},
        {"too slow",
         {{Millis(0), {10, 10}, 1, ClickKind::Single}, {Millis(401), {10, 10}, 1, ClickKind::Single}}},
        {"too far",
         {{Millis(0), {10, 10}, 1, ClickKind::Single}, {Millis(50), {13, 13}, 1, ClickKind::Single}}},
        {"exactly 4 px away",
         {{Millis(0), {10, 10}, 1, ClickKind::Single}, {Millis(50), {14, 10}, 1, ClickKind::Double}}},
        {"a slow press restarts the series",
         {{Millis(0), {10, 10}, 1, ClickKind::Single},
          {Millis(100), {10, 10}, 1, ClickKind::Double},
          {Millis(900), {10, 10}, 1, ClickKind::Single},
          {Millis(100), {10, 10}, 1, ClickKind::Double}}},
        {"the host's count wins",
         {{Millis(0), {10, 10}, 2, ClickKind::Double},
          {Millis(1000), {90, 90}, 3, ClickKind::Triple},
          {Millis(0), {300, 10}, 7, ClickKind::Triple}}},
        {"a series continues from the host's count",
         {{Millis(0), {10, 10}, 2, ClickKind::Double}, {Millis(100), {10, 10}, 1, ClickKind::Triple}}},
    };
    for (const Case& c : cases) {
        // A new clock and detector for each case, so no series carries over into the next case.
        Clock clock = Clock::manual();
        DragSelect select;
        int i = 0;
        for (const Press& p : c.presses) {
            clock.advance(p.after);
            EXPECT_EQ(select.press(p.pos, clock.now(), p.hint), p.expected) << c.name << ", press " << i++;
        }
    }
}

TEST(DragSelect, ResetStartsANewSeries) {
    // Both presses share one instant and one spot, so only the reset can make the second press a
    // Single.
    const Instant now = Clock::manual().now();
    DragSelect select;
    select.press({0, 0}, now);
    select.reset();
    EXPECT_EQ(select.press({0, 0}, now), ClickKind::Single);
}

}  // namespace
}  // namespace kesa_ui::gesture
