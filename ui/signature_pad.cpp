/*
 * Captures drawn strokes in pad units, decides what a placement would put on the page, positions a
 * placed signature on a page slot, and formats a signature's date. Capture runs begin_stroke on
 * press, extend_stroke on moves and end_stroke on release; each maps through pad.rect, which
 * settle_sidebar sets to the pad's screen rect. set_mode and clear_pad drop the stroke in
 * progress, and clear_pad also drops the kept strokes.
 */
#include "ui/signature_pad.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pdf_viewer::ui {
namespace {

// One axis of the pad's drawing area: 0..1 from its start, or 0 when the
// area has no extent.
double pad_axis(double value, double start, double extent) {
    // For example, a pad 220 wide has a span of 200, so a point 60 from its left maps to (60 - 10)
    // / 200 = 0.25.
    const double span = extent - 2 * kPadInset;
    if (span <= 0) return 0;
    return std::clamp((value - (start + kPadInset)) / span, 0.0, 1.0);
}

// The start of a run of `size` centred on `at`, kept `margin` inside
// [0, extent]; centred in the extent when it is too short for the margin.
double keep_inside(double at, double size, double extent, double margin) {
    // With extent 600, size 218 and margin 64, the start lies in 64..318, so a press at 100 gives
    // 64. With extent 300, high is 18, below low, so the run is centred at 41.
    const double low = margin;
    const double high = extent - margin - size;
    if (high < low) return (extent - size) / 2;
    return std::clamp(at - size / 2, low, high);
}

}  // namespace

document::Point pad_point(const kesa_ui::Rect& pad, kesa_ui::Point screen) {
    return {pad_axis(screen.x, pad.x0, pad.width()), pad_axis(screen.y, pad.y0, pad.height())};
}

void begin_stroke(SignaturePad& pad, kesa_ui::Point screen) {
    pad.stroke_in_progress = document::Stroke{pad_point(pad.rect, screen)};
}

bool extend_stroke(SignaturePad& pad, kesa_ui::Point screen) {
    if (!pad.stroke_in_progress) return false;
    document::Stroke& stroke = *pad.stroke_in_progress;
    const document::Point p = pad_point(pad.rect, screen);
    // The distance is |dx| + |dy|; a move of exactly kStrokeStep or less is dropped and reports no
    // change.
    if (!stroke.empty() && std::abs(p.x - stroke.back().x) + std::abs(p.y - stroke.back().y) <= kStrokeStep)
        return false;
    stroke.push_back(p);
    return true;
}

void end_stroke(SignaturePad& pad) {
    if (!pad.stroke_in_progress) return;
    // A stroke of a single point is discarded.
    if (pad.stroke_in_progress->size() >= 2) pad.strokes.push_back(std::move(*pad.stroke_in_progress));
    pad.stroke_in_progress.reset();
}

void set_mode(SignaturePad& pad, SignatureMode mode) {
    pad.mode = mode;
    pad.stroke_in_progress.reset();
}

void clear_pad(SignaturePad& pad) {
    pad.strokes.clear();
    pad.stroke_in_progress.reset();
}

std::optional<SignatureContent> current_signature(const SignaturePad& pad) {
    // Typed mode always returns engaged content with no strokes.
    if (pad.mode == SignatureMode::Typed) return SignatureContent{};
    std::vector<document::Stroke> strokes;
    // Only strokes of two points or more count; with none, there is nothing to place.
    for (const document::Stroke& stroke : pad.strokes)
        if (stroke.size() >= 2) strokes.push_back(stroke);
    if (strokes.empty()) return std::nullopt;
    return SignatureContent{std::move(strokes)};
}

kesa_ui::Rect placement_rect(kesa_ui::Point press, kesa_ui::Size slot) {
    const double x = keep_inside(press.x, kPlacedSignature.width, slot.width, kPlacementMargin);
    const double y = keep_inside(press.y, kPlacedSignature.height, slot.height, kPlacementMargin);
    return kesa_ui::Rect::from_origin_size({x, y}, kPlacedSignature);
}

std::string utc_date(std::chrono::system_clock::time_point at) {
    // Floors to whole days since the system clock's epoch, which gives the UTC calendar day.
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(at)};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                       static_cast<unsigned>(day.day()));
}

}  // namespace pdf_viewer::ui
