/*
 * Exercises the signature pad's free functions on a plain SignaturePad value: mapping screen
 * points into unit pad coordinates, building strokes from begin, extend and end calls, choosing
 * what can be placed in each mode, positioning the placed signature on a page, and formatting the
 * signing date. Each test drives the pad through these calls in the order a user's press, drag and
 * release would, then checks the pad's fields.
 */
#include "ui/signature_pad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

// The rectangle is 220 by 96, so a 200 × 76 drawing area means a 10-point inset on every side; the
// point cases below depend on it.
SignaturePad drawn_pad() {
    SignaturePad pad;
    pad.mode = SignatureMode::Drawn;
    pad.rect = {100, 100, 320, 196};  // a drawing area of 200 × 76
    return pad;
}

TEST(SignaturePad, ScreenPointsMapIntoTheInsetAreaAndClamp) {
    struct Case {
        const char* name;
        Rect pad;
        Point at;
        document::Point expected;
    };
    for (const Case& c : {
             // Worked middle case: x (210 − 110) / 200 = 0.5 and y (148 − 110) / 76 = 0.5. In the
             // narrow case the 20-wide rectangle leaves no width after the insets, so x comes out
             // as 0 while y still maps normally.
             Case{"area corner", {100, 100, 320, 196}, {110, 110}, {0, 0}},
             Case{"area middle", {100, 100, 320, 196}, {210, 148}, {0.5, 0.5}},
             Case{"past the far edge", {100, 100, 320, 196}, {400, 300}, {1, 1}},
             Case{"on the inset margin", {100, 100, 320, 196}, {101, 101}, {0, 0}},
             Case{"too narrow to draw on", {100, 100, 120, 196}, {115, 148}, {0, 0.5}},
         }) {
        SCOPED_TRACE(c.name);
        const document::Point p = pad_point(c.pad, c.at);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9);
        EXPECT_NEAR(p.y, c.expected.y, 1e-9);
    }
}

TEST(SignaturePad, AOnePointClickLeavesNoStrokeAndNothingToPlace) {
    SignaturePad pad = drawn_pad();
    // A press alone makes no stroke: only extensions far enough from the last point are kept, and
    // end_stroke then discards a stroke with a single point.
    begin_stroke(pad, {150, 150});
    EXPECT_FALSE(extend_stroke(pad, {150.3, 150.1}));  // under 0.004 pad units away
    end_stroke(pad);
    EXPECT_TRUE(pad.strokes.empty());
    EXPECT_FALSE(pad.stroke_in_progress);
    EXPECT_FALSE(current_signature(pad));

    begin_stroke(pad, {150, 150});
    EXPECT_TRUE(extend_stroke(pad, {151, 150}));  // 0.005 across
    EXPECT_TRUE(extend_stroke(pad, {200, 170}));
    end_stroke(pad);
    ASSERT_EQ(pad.strokes.size(), 1u);
    // Three points: the press plus both extensions.
    EXPECT_EQ(pad.strokes[0].size(), 3u);
    const auto content = current_signature(pad);
    ASSERT_TRUE(content && content->strokes);
    EXPECT_EQ(content->strokes->size(), 1u);

    // Typed mode always has something to place: the name.
    set_mode(pad, SignatureMode::Typed);
    ASSERT_TRUE(current_signature(pad));
    EXPECT_FALSE(current_signature(pad)->strokes);
    set_mode(pad, SignatureMode::Drawn);
    // Clearing after returning to drawn mode removes the stroke kept above, so there is again
    // nothing to place.
    clear_pad(pad);
    EXPECT_FALSE(current_signature(pad));
}

TEST(SignaturePad, SwitchingModeDropsTheStrokeInProgress) {
    SignaturePad pad = drawn_pad();
    begin_stroke(pad, {150, 150});
    extend_stroke(pad, {200, 170});
    set_mode(pad, SignatureMode::Typed);
    EXPECT_FALSE(pad.stroke_in_progress);
    // The stroke was dropped by set_mode, so this release has nothing to commit.
    end_stroke(pad);
    EXPECT_TRUE(pad.strokes.empty());
}

// The placed signature is 218 × 74. Middle: 306 − 109 = 197 and 396 − 37 = 359. When the slot
// cannot hold the signature plus the 64 margins, it is centred in the slot, not on the press: (300
// − 218) / 2 = 41 and (100 − 218) / 2 = −59.
TEST(SignaturePad, PlacementIsCentredOnThePressAndKept64Inside) {
    const kesa_ui::Size letter{612, 792};
    struct Case {
        const char* name;
        Point press;
        kesa_ui::Size slot;
        Point top_left;
    };
    for (const Case& c : {
             Case{"top-left corner", {0, 0}, letter, {64, 64}},
             Case{"middle", {306, 396}, letter, {197, 359}},
             Case{"bottom-right corner", {612, 792}, letter, {612 - 64 - 218, 792 - 64 - 74}},
             Case{"too small for the margin: centred", {0, 0}, {300, 150}, {41, 38}},
             Case{"smaller than the signature: centred", {10, 10}, {100, 50}, {-59, -12}},
         }) {
        SCOPED_TRACE(c.name);
        const Rect r = placement_rect(c.press, c.slot);
        EXPECT_NEAR(r.x0, c.top_left.x, 1e-9);
        EXPECT_NEAR(r.y0, c.top_left.y, 1e-9);
        EXPECT_NEAR(r.width(), 218, 1e-9);
        EXPECT_NEAR(r.height(), 74, 1e-9);
    }
}

// Sets TZ for one scope, so local time is far from UTC.
class TimeZone {
  public:
    // Saves any existing TZ, then calls tzset so the C library rereads the zone before utc_date
    // runs.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved value, or unsets TZ if there was none, so later tests see the environment
    // unchanged.
    ~TimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Empty when TZ was unset at construction.
    std::optional<std::string> m_old;
};

TEST(SignaturePad, TheSignedDateIsTheUtcDate) {
    using namespace std::chrono;
    struct Case {
        const char* zone;
        sys_seconds at;
        const char* date;
    };
    // 23:30 UTC on 31 December; local zones on either side of UTC fall on different calendar days,
    // yet the expected date is the UTC one.
    const sys_seconds late_new_year = sys_days{year{2025} / December / 31} + hours{23} + minutes{30};
    for (const Case& c : {
             Case{"Pacific/Kiritimati", late_new_year, "2025-12-31"},  // already 1 January there
             Case{"America/Los_Angeles", sys_days{year{2026} / January / 1} + hours{2}, "2026-01-01"},
             Case{"UTC", sys_days{year{2024} / February / 29}, "2024-02-29"},
             Case{"UTC", sys_seconds{}, "1970-01-01"},
         }) {
        SCOPED_TRACE(c.date);
        // Built inside the loop, so each case gets its own zone and the destructor restores TZ
        // before the next case.
        TimeZone zone(c.zone);
        EXPECT_EQ(utc_date(c.at), c.date);
    }
}

}  // namespace
}  // namespace pdf_viewer::ui
