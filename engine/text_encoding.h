#pragma once
// Small UTF-8/UTF-16 helpers for texts that cross the PDFium boundary.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pdf_viewer::engine {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// True for Unicode scalar values: not a surrogate, not above U+10FFFF.
bool is_scalar_value(std::uint32_t code_point);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t code_point);

// The code points of UTF-8 text; each malformed sequence becomes U+FFFD.
std::u32string code_points_from_utf8(std::string_view text);

// UTF-16 units of scalar values, for PDFium's wide strings (no NUL added).
std::u16string utf16_from_code_points(std::u32string_view code_points);

// Decodes UTF-16LE bytes up to the first NUL unit (or the end). Unpaired
// surrogates become U+FFFD.
std::string utf8_from_utf16le(std::span<const std::uint8_t> bytes);

}  // namespace pdf_viewer::engine
