#pragma once
// Drawing the review marks that lie on a page: highlights, ink strokes and
// note markers, then placed signatures. Page units map to the screen as
// origin + point × zoom.
// Thread: UI thread only.

#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "document/projections.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/path.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

inline constexpr std::string_view kHandwritingFamily = "Dancing Script";
inline constexpr std::string_view kBlankSignatureText = "Signature";
inline constexpr kesa_ui::Color kSignatureInk{0.110, 0.129, 0.184, 1};

// One page's marks, in projection order. The records are borrowed from the
// review's projections for the frame being drawn.
struct PageMarks {
    std::vector<const document::Annotation*> annotations;
    std::vector<const document::Signature*> signatures;
    std::optional<std::string> selected_annotation;
};

void draw_page_marks(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                     const PageMarks& marks, kesa_ui::Point origin, double zoom);

// The side of a note marker on screen at `zoom`.
double note_marker_size(double zoom);
// An ink stroke's width on screen at `zoom`.
double ink_width(double zoom);
// The smoothed path through a stroke's screen points: quadratic curves through
// the midpoints, then a line to the last point. Fewer than two points give an empty path.
kesa_ui::Path ink_path(std::span<const kesa_ui::Point> points);

// A signature's content drawn into `area` (screen): drawn strokes in 0..1
// units of the area, or, for a typed signature, `signer` (or "Signature"
// when blank) in the handwriting font. Areas 1 pixel or less across draw nothing.
void draw_signature_content(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Rect& area,
                            const std::optional<std::vector<document::Stroke>>& strokes,
                            std::string_view signer, kesa_ui::Color ink);
// The family typed signatures are set in: the handwriting font when it is
// installed, else a serif italic that every system has.
const std::string& handwriting_family();

}  // namespace pdf_viewer::ui
