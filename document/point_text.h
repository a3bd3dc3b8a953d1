#pragma once
// Text encoding of point lists and strokes as stored in the document:
// "12.50,30.00 14.00,31.25" (two decimals, comma inside a point, one space
// between points); strokes join their point lists with ";".

#include <string>
#include <string_view>
#include <vector>

#include "document/review_action.h"

namespace pdf_viewer::document {

std::string format_points(const std::vector<Point>& points);
std::string format_strokes(const std::vector<Stroke>& strokes);

// Lenient: pieces split at whitespace runs; a piece whose first two
// comma-separated parts are not both numbers is skipped; further parts are
// ignored.
std::vector<Point> parse_points(std::string_view text);
// Splits at ";" and decodes each piece; an empty piece is an empty stroke.
std::vector<Stroke> parse_strokes(std::string_view text);

}  // namespace pdf_viewer::document
