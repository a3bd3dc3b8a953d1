/*
 * Converts text between UTF-8, UTF-16 and code points, replacing anything malformed with U+FFFD
 * rather than failing. is_valid_utf8 is the strict check, rejecting overlong forms, surrogates and
 * values past U+10FFFF; code_points_from_utf8 runs it on each single sequence so both agree on
 * what is well formed.
 */
#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

bool is_scalar_value(std::uint32_t code_point) {
    return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code_point = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code_point = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code_point = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code_point = byte & 0x07;
        } else {
            return false;
        }
        // A sequence that would run past the end is rejected before any continuation byte is read.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms: C0 AF decodes to 0x2F, below the 0x80 a 2-byte form needs; ED A0
        // 80 decodes to 0xD800 and fails the scalar check.
        if (code_point < kSmallest[length] || !is_scalar_value(code_point)) return false;
        i += length;
    }
    return true;
}

std::u32string code_points_from_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3
                                           : (byte & 0xF8) == 0xF0 ? 4 : 0;
        // One well-formed sequence at a time, checked by the validator.
        if (length == 0 || i + length > text.size() || !is_valid_utf8(text.substr(i, length))) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4
        // bytes.
        std::uint32_t code_point = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code_point);
        i += length;
    }
    return out;
}

std::u16string utf16_from_code_points(std::u32string_view code_points) {
    std::u16string out;
    out.reserve(code_points.size());
    for (char32_t c : code_points) {
        if (!is_scalar_value(c)) {
            out.push_back(0xFFFD);
        } else if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // E.g. U+1F600: 0xF600 splits into 0x3D and 0x200, giving D83D DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

// Encodes by magnitude alone without a scalar check; utf8_from_utf16le replaces surrogates with
// U+FFFD before calling it.
void append_utf8(std::string& out, char32_t code_point) {
    auto c = static_cast<std::uint32_t>(code_point);
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_from_utf16le(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t i = 0;
    auto unit_at = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    // A trailing odd byte is ignored, and a 0 unit ends the text.
    while (i + 1 < bytes.size()) {
        std::uint32_t unit = unit_at(i);
        i += 2;
        if (unit == 0) break;
        // A high surrogate pairs only with a low one right after it; otherwise it, like a lone low
        // surrogate, becomes U+FFFD and the next unit is read alone.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < bytes.size()) {
            std::uint32_t low = unit_at(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        append_utf8(out, is_scalar_value(unit) ? unit : 0xFFFD);
    }
    return out;
}

}  // namespace pdf_viewer::engine
