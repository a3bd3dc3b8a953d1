#pragma once
// The signature the user prepares before placing it: typed (their name in a
// handwriting font) or drawn on a pad. Strokes are captured in pad units,
// 0..1 across the pad's drawing area, and stay local to this window; only a
// placed signature is shared. Also the placement rule of the Sign tool and
// the date a signature carries.
// Thread: UI thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/review_action.h"
#include "platform/ui/geometry.h"

namespace pdf_viewer::ui {

enum class SignatureMode : std::uint8_t { Typed = 0, Drawn = 1 };

inline constexpr double kPadInset = 10;       // pixels between the pad's edge and its drawing area
inline constexpr double kStrokeStep = 0.004;  // pad units (|dx| + |dy|) between captured points
inline constexpr kesa_ui::Size kPlacedSignature{218, 74};  // page units
inline constexpr double kPlacementMargin = 64;  // page units kept between a placed signature and the edges

struct SignaturePad {
    SignatureMode mode = SignatureMode::Typed;
    std::vector<document::Stroke> strokes;
    std::optional<document::Stroke> stroke_in_progress;
    kesa_ui::Rect rect;  // the pad on screen, as last drawn; empty unless the drawn pad shows
};

// What a placement puts on the page: drawn strokes, or none for the typed
// form (the signer's name).
struct SignatureContent {
    std::optional<std::vector<document::Stroke>> strokes;
};

// A screen point in pad units: its offset from the drawing area (the pad
// inset by 10), over the area's size, each clamped to 0..1. A pad 20 pixels
// or less across maps that axis to 0.
document::Point pad_point(const kesa_ui::Rect& pad, kesa_ui::Point screen);

// Stroke capture: a press starts a stroke at its point; a move appends a
// point once it is more than kStrokeStep from the last; a release keeps the
// stroke when it has two points or more. Returns whether the pad changed.
void begin_stroke(SignaturePad& pad, kesa_ui::Point screen);
bool extend_stroke(SignaturePad& pad, kesa_ui::Point screen);
void end_stroke(SignaturePad& pad);

// Switching mode drops a stroke in progress; clearing drops every stroke.
void set_mode(SignaturePad& pad, SignatureMode mode);
void clear_pad(SignaturePad& pad);

// Typed mode always has content (a blank name is drawn as "Signature");
// drawn mode has it once a stroke of two points or more was kept.
std::optional<SignatureContent> current_signature(const SignaturePad& pad);

// The page rectangle of a signature placed by a press at `press` (page
// units) on a slot of `slot` size: 218 × 74, centred on the press and kept
// 64 inside the slot's edges. On an axis too short for that margin the
// signature is centred in the slot instead.
kesa_ui::Rect placement_rect(kesa_ui::Point press, kesa_ui::Size slot);

// "YYYY-MM-DD": the calendar date of `at` in UTC, whatever the local time zone.
std::string utc_date(std::chrono::system_clock::time_point at);

}  // namespace pdf_viewer::ui
