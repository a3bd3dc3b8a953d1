#pragma once
// The bounds the window's view state (its `--state` JSON) must stay within
// whatever the input: zoom 0.25× to 6×, the current page inside the
// document, the current search hit inside the results.

#include <optional>
#include <string>
#include <string_view>

namespace pdf_viewer::monkey {

inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 6.0;

// What is out of bounds in `view_state`, or none.
std::optional<std::string> view_state_fault(std::string_view view_state);

}  // namespace pdf_viewer::monkey
