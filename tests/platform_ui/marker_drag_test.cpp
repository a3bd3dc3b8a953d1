#include "platform/ui/marker_drag.h"

#include <gtest/gtest.h>

namespace kesa_ui {
namespace {

TEST(MarkerDrag, AnchorKeepsItsGrabOffsetAndMovesOnlyPastTheThreshold) {
    // Pressed 5 right of and 3 below the anchor.
    MarkerDrag drag("note-1", {105, 203}, {100, 200});
    EXPECT_EQ(drag.id(), "note-1");
    EXPECT_EQ(drag.anchor(), (Point{100, 200}));

    EXPECT_EQ(drag.update({106, 204}), (Point{101, 201}));  // 1.41 from the press: a jitter
    EXPECT_FALSE(drag.moved());
    EXPECT_EQ(drag.update({107, 203}), (Point{102, 200}));  // exactly 2: still a jitter
    EXPECT_FALSE(drag.moved());
    drag.update({140, 250});
    EXPECT_TRUE(drag.moved());
    EXPECT_EQ(drag.anchor(), (Point{135, 247}));
    // Coming back to the press point keeps it moved.
    EXPECT_EQ(drag.update({105, 203}), (Point{100, 200}));
    EXPECT_TRUE(drag.moved());

    drag.start("note-2", {0, 0}, {10, 10});
    EXPECT_FALSE(drag.moved());
    EXPECT_EQ(drag.update({1, 1}), (Point{11, 11}));
}

}  // namespace
}  // namespace kesa_ui
