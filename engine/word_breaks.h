#pragma once
// Unicode word boundaries (ICU's word break rules) of UTF-8 text.
//
// Thread: any.

#include <cstddef>
#include <string_view>
#include <vector>

namespace pdf_viewer::engine {

// Byte offsets of every word boundary of `text`, ascending, always including
// 0 and text.size(). Text the break iterator cannot take yields just those two.
std::vector<std::size_t> word_boundaries(std::string_view text);

}  // namespace pdf_viewer::engine
