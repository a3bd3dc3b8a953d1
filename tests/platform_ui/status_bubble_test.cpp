/*
 * Tests StatusBubble, whose opacity is computed from the time it is asked about. A poke shows the
 * bubble fully for kHold, after which it fades linearly to zero over kFade. Hovering pins it at
 * full opacity, leaving starts a fresh hold, and losing window focus hides it kUnfocusedHide after
 * the loss. needs_frame says whether opacity will still change, so the caller knows whether to
 * keep redrawing. A manual Clock lets each test set every instant exactly. The file also checks
 * the pill size and chevron drawing helpers.
 */
#include "platform/ui/status_bubble.h"

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

constexpr Millis kHold = StatusBubble::kHold;
constexpr Millis kFade = StatusBubble::kFade;

TEST(StatusBubble, IsIdleAndHiddenUntilPoked) {
    const Instant now = Clock::manual().now();
    const StatusBubble bubble;
    // A bubble that was never poked has opacity 0 and asks for no frames.
    EXPECT_EQ(bubble.alpha(now), 0.0);
    EXPECT_FALSE(bubble.needs_frame(now));
}

TEST(StatusBubble, HoldsThenFadesAfterAPoke) {
    const Instant t0 = Clock::manual().now();
    StatusBubble bubble;
    bubble.poke(t0);
    struct Case {
        Millis after;
        double alpha;
        bool needs_frame;
    };
    // Opacity is still 1 at exactly kHold and 0.5 halfway through the fade. It reaches 0 at kHold
    // + kFade, which is also where needs_frame turns false.
    const Case cases[] = {
        {Millis(0), 1.0, true},
        {kHold, 1.0, true},
        {kHold + kFade / 2, 0.5, true},
        {kHold + kFade, 0.0, false},
        {kHold * 10, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.count());
        EXPECT_NEAR(bubble.alpha(t0 + c.after), c.alpha, 1e-9);
        EXPECT_EQ(bubble.needs_frame(t0 + c.after), c.needs_frame);
    }
    // A poke during the fade restores it fully and restarts the hold.
    bubble.poke(t0 + kHold + kFade / 2);
    // The new hold starts at kHold + kFade/2. At 2·kHold only kHold − kFade/2 has passed since
    // that poke, which is still within the hold.
    EXPECT_EQ(bubble.alpha(t0 + kHold * 2), 1.0);
}

TEST(StatusBubble, HoverKeepsItAndLeavingRestartsTheHold) {
    Clock clock = Clock::manual();
    StatusBubble bubble;
    bubble.poke(clock.now());
    bubble.set_hover(true, clock.now());
    clock.advance(kHold * 5);
    // While hovered, the bubble stays fully visible long past the hold.
    EXPECT_EQ(bubble.alpha(clock.now()), 1.0);
    EXPECT_FALSE(bubble.needs_frame(clock.now()));  // nothing changes until the pointer leaves
    bubble.set_hover(true, clock.now());  // repeated reports change nothing

    bubble.set_hover(false, clock.now());
    const Instant left = clock.now();
    // The hold is counted from the moment the pointer left, not from the poke.
    EXPECT_EQ(bubble.alpha(left + kHold), 1.0);
    EXPECT_NEAR(bubble.alpha(left + kHold + kFade / 2), 0.5, 1e-9);
    EXPECT_EQ(bubble.alpha(left + kHold + kFade), 0.0);
    bubble.set_hover(false, left + kHold * 3);  // no change of state, no new hold
    EXPECT_EQ(bubble.alpha(left + kHold * 3), 0.0);
}

TEST(StatusBubble, HidesSoonAfterTheWindowLosesFocus) {
    Clock clock = Clock::manual();
    StatusBubble bubble;
    bubble.poke(clock.now());
    bubble.set_focused(false, clock.now());
    const Instant lost = clock.now();
    // One millisecond before kUnfocusedHide the bubble is still fully shown and needs frames
    // because the hide is pending. At kUnfocusedHide it drops straight to 0 with no fade.
    EXPECT_EQ(bubble.alpha(lost + StatusBubble::kUnfocusedHide - Millis(1)), 1.0);
    EXPECT_TRUE(bubble.needs_frame(lost + StatusBubble::kUnfocusedHide - Millis(1)));
    EXPECT_EQ(bubble.alpha(lost + StatusBubble::kUnfocusedHide), 0.0);
    EXPECT_FALSE(bubble.needs_frame(lost + StatusBubble::kUnfocusedHide));

    // Poked while unfocused: still hidden once the timer has run out, unless hovered.
    bubble.poke(lost + Millis(1000));
    EXPECT_EQ(bubble.alpha(lost + Millis(1000)), 0.0);
    bubble.set_hover(true, lost + Millis(1000));
    EXPECT_EQ(bubble.alpha(lost + Millis(1000)), 1.0);
    bubble.set_hover(false, lost + Millis(1000));

    // Focus back: the poke rules apply again.
    bubble.set_focused(true, lost + Millis(1100));
    // Focus is restored before the poke, so the poke starts a normal hold and the bubble is full
    // 100 ms later.
    bubble.poke(lost + Millis(1100));
    EXPECT_EQ(bubble.alpha(lost + Millis(1200)), 1.0);
}

TEST(StatusBubble, PillFitsItsTextAndMinimumHeight) {
    TextRenderer text;
    // The label is measured with the same text, size and Medium weight that the pill's width is
    // expected to come from.
    const Size label = text.measure_weighted("Page 3 of 12", 12, Weight::Medium);
    const Size pill = status_bubble::pill_size(text, "Page 3 of 12", 12, 26);
    // The width is the label's width plus kPadX on each side. The height is at least the minimum
    // passed in, and the 80 case shows that the minimum wins over a shorter text height.
    EXPECT_NEAR(pill.width, label.width + 2 * status_bubble::kPadX, 1e-9);
    EXPECT_GE(pill.height, 26);
    EXPECT_GE(status_bubble::pill_size(text, "Page 3 of 12", 12, 80).height, 80);
}

TEST(StatusBubble, ChevronsPointTheirWay) {
    // A left chevron's tip is on the left of its box's centre, a right one's on the right.
    struct Case {
        ChevronDirection direction;
        int tip_x, tip_y;
        int open_x, open_y;
    };
    // Each case names a pixel on the tip side that must be painted and its mirror across the
    // centre (16, 16) that must stay blank. For example, Left checks x 14 as painted and x 18 as
    // blank.
    const Case cases[] = {
        {ChevronDirection::Left, 14, 16, 18, 16},
        {ChevronDirection::Right, 18, 16, 14, 16},
        {ChevronDirection::Up, 16, 14, 16, 18},
        {ChevronDirection::Down, 16, 18, 16, 14},
    };
    for (const Case& c : cases) {
        testing::Canvas canvas(32, 32);
        {
            Scene scene(canvas.cr());
            // Doubled box: a 32 × 32 chevron is easier to sample.
            status_bubble::draw_chevron(scene, {0, 0, 32, 32}, c.direction, Color::hex(0x000000));
        }
        EXPECT_TRUE(canvas.painted(c.tip_x, c.tip_y)) << static_cast<int>(c.direction);
        EXPECT_FALSE(canvas.painted(c.open_x, c.open_y)) << static_cast<int>(c.direction);
    }
}

}  // namespace
}  // namespace kesa_ui
