#pragma once
// The system clipboard as the toolkit offers it: text and RGBA images to put
// on it, and text to read from it for pastes. A window installs the display's
// clipboard (clipboard_gdk.cpp); headless runs keep an in-memory one.
// Reading may take a round trip to another program, so a read is asked for
// and its text collected on a later frame.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesa_ui {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replace the clipboard's contents; false when the clipboard refused.
    virtual bool set_text(std::string_view text) = 0;
    // `rgba` holds width × height pixels, 4 bytes each (straight alpha), rows
    // top to bottom without padding.
    virtual bool set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) = 0;

    // Asks for the clipboard's text; take_text() hands it over once it has
    // arrived (an empty clipboard gives nothing). Pending while the read is
    // under way.
    virtual void request_text() = 0;
    virtual bool text_pending() const = 0;
    virtual std::optional<std::string> take_text() = 0;
};

// An image as the in-memory clipboard holds it.
struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

class MemoryClipboard final : public Clipboard {
public:
    bool set_text(std::string_view text) override;
    bool set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override;
    // Its text is there at once: a read never stays pending.
    void request_text() override { m_requested = true; }
    bool text_pending() const override { return false; }
    std::optional<std::string> take_text() override;

    // What was put on it last: text or an image, never both.
    const std::optional<std::string>& text() const { return m_text; }
    const std::optional<ClipboardImage>& image() const { return m_image; }

private:
    std::optional<std::string> m_text;
    std::optional<ClipboardImage> m_image;
    bool m_requested = false;
};

// Whether `rgba` holds exactly width × height RGBA pixels of a non-empty image.
bool valid_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

namespace text_selection {

// Puts `text` on the clipboard; false for empty text or a refusal.
bool clipboard_copy(Clipboard& clipboard, std::string_view text);
// Puts an RGBA image on the clipboard; false for an empty or malformed image
// or a refusal.
bool clipboard_copy_image(Clipboard& clipboard, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> rgba);

}  // namespace text_selection
}  // namespace kesa_ui
