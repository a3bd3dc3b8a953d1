#pragma once
// The annotation tools the toolbar offers. Marker colours are
// document::AnnoColor; a colour's index is its swatch position.
// Thread: any; constants and plain values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pdf_viewer::ui {

// In toolbar order; the shortcut digit of a tool is its index + 1.
enum class Tool : std::uint8_t { Select = 0, Highlight = 1, Draw = 2, Note = 3, Sign = 4 };

inline constexpr std::size_t kToolCount = 5;
inline constexpr std::size_t kColorCount = 5;
inline constexpr std::array<std::string_view, kToolCount> kToolNames = {"Select", "Highlight", "Draw",
                                                                        "Note", "Sign"};

inline std::string_view tool_name(Tool tool) { return kToolNames[static_cast<std::size_t>(tool)]; }
inline std::size_t tool_index(Tool tool) { return static_cast<std::size_t>(tool); }

// Whether the toolbar shows colour swatches while `tool` is chosen.
inline bool tool_uses_color(Tool tool) {
    return tool == Tool::Highlight || tool == Tool::Draw || tool == Tool::Note;
}

}  // namespace pdf_viewer::ui
