#pragma once
// A typed signature's name as glyph outlines in the handwriting font, laid
// out as the window lays it out: sized to the content area, shrunk to fit its
// width and centred in it. Outlines rather than text, because the handwriting
// font is not one a PDF can embed as it is; the signer's name is also set as
// text under the signature line. Thread: any.

#include <string_view>
#include <vector>

#include "engine/mark_drawing.h"

namespace pdf_viewer::engine {

// The text size the window sets a signature of content height `area_height`
// in, before shrinking it to the width: 0.85 of the height, within 9..30.
double handwriting_size(double area_height);

// The outlines of `text` centred in the area (x0, y0)-(x1, y1) of page space;
// empty when no handwriting font is installed. Characters the handwriting
// font lacks are taken from the sans-serif or CJK fonts.
std::vector<PathSegment> handwriting_outline(std::string_view text, double x0, double y0, double x1,
                                             double y1);

}  // namespace pdf_viewer::engine
