#pragma once

#include <cstdint>
#include <string>

namespace pdf_viewer::engine {

// One bookmark of a document's outline, flattened: depth is always 0.
struct OutlineEntry {
    std::string title;       // as PDFium returns it, not trimmed
    std::uint32_t page = 1;  // 1-based page in the opened file
    std::uint8_t depth = 0;

    bool operator==(const OutlineEntry&) const = default;
};

// The outline is capped so the open result and the search records stay small.
inline constexpr std::size_t kMaxOutlineEntries = 200;

}  // namespace pdf_viewer::engine
