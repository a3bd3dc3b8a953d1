#pragma once
// How review marks look when they are drawn into a saved PDF: the shapes,
// colours and sizes the window draws at zoom 1, where one page unit is one
// point. Kept next to the save so the flattened file shows each mark as the
// reviewer saw it; the saved-page test compares the two pictures.

#include <array>
#include <cstdint>

#include "document/anno_color.h"

namespace pdf_viewer::engine {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

namespace mark_style {

// The five marker colours (yellow, green, pink, blue, purple) and the accent
// of the light theme; pages are white in both themes.
inline constexpr std::array<Rgba, 5> kMarkers{Rgba{0xf6, 0xc9, 0x45}, Rgba{0x5c, 0xc6, 0x89},
                                              Rgba{0xf2, 0x7a, 0xae}, Rgba{0x58, 0xa6, 0xf0},
                                              Rgba{0xa0, 0x7c, 0xf0}};
inline constexpr Rgba kAccent{0x3b, 0x6c, 0xf6};

inline constexpr Rgba marker(document::AnnoColor color) {
    return kMarkers[static_cast<std::size_t>(color)];
}
inline constexpr Rgba with_alpha(Rgba color, std::uint8_t alpha) {
    color.a = alpha;
    return color;
}

inline constexpr std::uint8_t kHighlightAlpha = 92;

inline constexpr double kInkWidth = 2.4;

inline constexpr double kNoteSize = 22;  // the marker square's side
inline constexpr double kNoteRadius = 3;
inline constexpr double kNoteFold = 0.36;  // of the side
inline constexpr double kNoteLineWidth = 1.2;
inline constexpr Rgba kNoteFoldShade{0, 0, 0, 46};
inline constexpr Rgba kNoteLines{255, 255, 255, 220};

// A note's first comment, set beside its marker.
inline constexpr double kNoteTextSize = 9;
inline constexpr double kNoteTextGap = 4;          // between marker and text
inline constexpr double kNoteTextBaseline = 0.75;  // of the marker's side, from its top
inline constexpr double kNoteTextLeading = 1.2;    // line pitch, in text sizes
inline constexpr Rgba kNoteText{0, 0, 0};
inline constexpr double kNoteTextMargin = 8;      // kept from the page's edges
inline constexpr double kNoteTextMaxWidth = 216;  // lines wrap at three inches at most
// Less room than this right of the marker sets the text on its left, when
// there is more room there.
inline constexpr double kNoteTextMinWidth = 72;

inline constexpr std::uint8_t kSignatureFillAlpha = 16;
inline constexpr std::uint8_t kSignatureFrameAlpha = 150;
inline constexpr double kSignatureFrameWidth = 1.2;
inline constexpr double kSignatureRadius = 3;
inline constexpr Rgba kSignatureInk{28, 33, 47};
inline constexpr Rgba kLabelInk{71, 85, 105};
inline constexpr Rgba kQuietInk{148, 163, 184};
inline constexpr double kSignatureBaselineAt = 0.62;  // of the box height
inline constexpr double kSignatureBaselineWidth = 1.0;
inline constexpr double kSignatureInset = 8;
inline constexpr double kSignerSize = 8.5;
inline constexpr double kDateSize = 7.5;
// A ground behind the signer's name and date, so they read over page text.
inline constexpr Rgba kLabelGround{255, 255, 255, 217};
inline constexpr double kLabelGroundPad = 3;     // beyond the insets, across
inline constexpr double kLabelGroundMargin = 1.5;  // above the name and below the date
inline constexpr double kLabelGroundRadius = 2.5;

// The interface font's ascent and descent in text sizes: where a label whose
// box starts at y has its baseline, and how tall its line is.
inline constexpr double kLabelAscent = 0.96875;
inline constexpr double kLabelDescent = 0.241477;

}  // namespace mark_style
}  // namespace pdf_viewer::engine
