#pragma once
// PDFium adds spaces and line breaks of its own ("generated" characters)
// where it judges two characters apart. Combining marks mislead it: a mark
// drawn over its base, or raised above the line where marks stack, looks
// like the start of a new word or line, and so does the base character that
// follows it ("สี่\r\nเหลี่\r\nยม"). Such breaks split words the page shows
// whole, so search misses them. Thread: any; pure functions.

#include <vector>

#include "engine/text_layer.h"

namespace pdf_viewer::engine {

// One character as PDFium lists it, before the layer's offsets are set.
struct ListedChar {
    TextChar ch;             // box and code point; the offset is not used
    bool generated = false;  // added by PDFium, not drawn by the page
};

// `chars` without the generated whitespace that would split a grapheme
// cluster (a run right before a mark or other cluster continuation), and
// with a generated line break that follows a cluster's marks while the next
// character stays on the line of the cluster's base turned into a space
// (when a gap separates them) or dropped. Everything else is kept as it is.
std::vector<ListedChar> drop_invented_breaks(std::vector<ListedChar> chars);

}  // namespace pdf_viewer::engine
