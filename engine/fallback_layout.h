#pragma once
// Text pages for the fallback reader: one page's plain text becomes headings,
// subheadings and paragraphs, each followed by a small spacer.
//
// Thread: any; a pure function.

#include <string_view>
#include <vector>

#include "engine/display_document.h"

namespace pdf_viewer::engine {

// Height of the spacer that follows every text block, in points.
inline constexpr double kFallbackBlockSpacing = 6.0;

// Lays out one page's extracted text (UTF-8). Lines are split at line feeds
// (a trailing carriage return dropped); runs of non-blank lines form one block
// and blank lines end it. A block's lines are joined with single spaces and
// its white space collapsed. A short block (under 65 characters) without
// ".", "," or ";" is the page's heading when it comes first, a subheading when
// shorter than 49 characters, and otherwise, like every longer block, a body
// paragraph. A page without text gets one empty paragraph.
std::vector<ContentBlock> layout_fallback_page(std::string_view page_text);

}  // namespace pdf_viewer::engine
