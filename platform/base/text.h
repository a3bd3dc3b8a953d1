#pragma once
// Small text helpers shared by every layer.

#include <string_view>

namespace base {

inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\r\f\v";

// True when `text` is empty or only ASCII white space.
inline bool is_blank(std::string_view text) {
    return text.find_first_not_of(kAsciiWhiteSpace) == std::string_view::npos;
}

// `text` without leading and trailing ASCII white space.
inline std::string_view trim_ascii(std::string_view text) {
    const auto first = text.find_first_not_of(kAsciiWhiteSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kAsciiWhiteSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace base
