#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdf_viewer::engine {

// One character of a page's text, with its box in page space (points, origin
// at the displayed page's top-left corner, y down to the top of the box).
struct TextChar {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::uint64_t offset = 0;      // byte offset of the character in TextLayer::text
    std::uint32_t code_point = 0;
};

// A page's characters in PDFium's reading order, as UTF-8, including the
// spaces and line breaks PDFium generates. Shared read-only once built.
struct TextLayer {
    std::string text;
    std::vector<TextChar> chars;
};

using SharedTextLayer = std::shared_ptr<const TextLayer>;

// Pages with more characters than this get an empty layer.
inline constexpr std::size_t kMaxTextLayerChars = 100000;

// Memory a layer holds, as counted against the UI result bound.
inline std::size_t byte_size(const TextLayer& layer) {
    return layer.text.size() + layer.chars.size() * sizeof(TextChar);
}

}  // namespace pdf_viewer::engine
