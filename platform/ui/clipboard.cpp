/*
 * Implements the in-memory clipboard, which holds either text or an image. Also holds the RGBA
 * size check, and the copy helpers that run it before touching any clipboard.
 */
#include "platform/ui/clipboard.h"

#include <utility>

namespace kesa_ui {

bool valid_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() % 4 != 0) return false;
    const std::size_t pixels = rgba.size() / 4;
    // E.g. 3 × 2 needs 24 bytes: 6 pixels, a multiple of 3, in 2 rows.
    return pixels % width == 0 && pixels / width == height;
}

bool MemoryClipboard::set_text(std::string_view text) {
    m_text = std::string(text);
    m_image.reset();
    return true;
}

bool MemoryClipboard::set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (!valid_rgba(width, height, rgba)) return false;
    m_image = ClipboardImage{width, height, {rgba.begin(), rgba.end()}};
    m_text.reset();
    return true;
}

std::optional<std::string> MemoryClipboard::take_text() {
    // Text comes back once per request_text call; the stored text itself stays.
    if (!std::exchange(m_requested, false)) return std::nullopt;
    return m_text;
}

namespace text_selection {

bool clipboard_copy(Clipboard& clipboard, std::string_view text) {
    // Empty text is refused before the clipboard is touched.
    return !text.empty() && clipboard.set_text(text);
}

bool clipboard_copy_image(Clipboard& clipboard, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> rgba) {
    return valid_rgba(width, height, rgba) && clipboard.set_image(width, height, rgba);
}

}  // namespace text_selection
}  // namespace kesa_ui
