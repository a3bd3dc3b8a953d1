#pragma once
// The five annotation colours and their stored names.

#include <array>
#include <string_view>

namespace pdf_viewer::document {

enum class AnnoColor { Yellow, Green, Pink, Blue, Purple };

inline constexpr std::array<std::string_view, 5> kAnnoColorNames{"yellow", "green", "pink", "blue",
                                                                 "purple"};
inline constexpr std::array<std::string_view, 5> kAnnoColorLabels{"Yellow", "Green", "Pink", "Blue",
                                                                  "Purple"};

// Exact, case-sensitive; anything else (empty included) is yellow.
inline AnnoColor parse_anno_color(std::string_view name) {
    for (std::size_t i = 0; i < kAnnoColorNames.size(); ++i)
        if (kAnnoColorNames[i] == name) return static_cast<AnnoColor>(i);
    return AnnoColor::Yellow;
}

// The stored name: "yellow", "green", ...
inline std::string_view anno_color_name(AnnoColor color) {
    return kAnnoColorNames[static_cast<std::size_t>(color)];
}

// The name shown to people: "Yellow", "Green", ...
inline std::string_view anno_color_label(AnnoColor color) {
    return kAnnoColorLabels[static_cast<std::size_t>(color)];
}

}  // namespace pdf_viewer::document
