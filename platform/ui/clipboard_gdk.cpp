/*
 * Wraps the display's GdkClipboard. Writes go straight to GDK, while a paste is started by
 * request_text and completed by on_text on the main loop. The reply lands in a PendingRead shared
 * between the service and the callback, and take_text hands its text over once the pending flag is
 * down.
 */
#include "platform/ui/clipboard_gdk.h"

#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

namespace kesa_ui {
namespace {

// What an asynchronous read delivers into; shared with the read's callback
// so a read that finishes after the clipboard is gone writes nowhere harmful.
struct PendingRead {
    bool pending = false;
    std::optional<std::string> text;
};

class GdkClipboardService final : public Clipboard {
public:
    explicit GdkClipboardService(GdkClipboard* clipboard) : m_clipboard(clipboard) {}

    bool set_text(std::string_view text) override {
        // Copied so the text passed to GDK is NUL-terminated.
        const std::string owned(text);
        gdk_clipboard_set_text(m_clipboard, owned.c_str());
        return true;
    }

    bool set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override {
        if (!valid_rgba(width, height, rgba)) return false;
        // The pixels are copied into the GBytes. The texture keeps its own reference to the bytes,
        // so ours can be dropped, and the clipboard likewise keeps its own reference to the
        // texture. The stride of width × 4 matches unpadded rows.
        GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
        GdkTexture* texture = gdk_memory_texture_new(int(width), int(height), GDK_MEMORY_R8G8B8A8, bytes,
                                                     std::size_t{width} * 4);
        g_bytes_unref(bytes);
        if (!texture) return false;
        gdk_clipboard_set_texture(m_clipboard, texture);
        g_object_unref(texture);
        return true;
    }

    void request_text() override {
        // A second request while one is outstanding is ignored.
        if (m_read->pending) return;
        m_read->pending = true;
        // A heap copy of the shared pointer rides along as the callback's data and keeps the
        // PendingRead alive until on_text frees it.
        auto* keep = new std::shared_ptr<PendingRead>(m_read);
        gdk_clipboard_read_text_async(m_clipboard, nullptr, on_text, keep);
    }

    bool text_pending() const override { return m_read->pending; }

    std::optional<std::string> take_text() override {
        if (m_read->pending) return std::nullopt;
        return std::exchange(m_read->text, std::nullopt);
    }

private:
    static void on_text(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<PendingRead>> read(static_cast<std::shared_ptr<PendingRead>*>(data));
        GError* error = nullptr;
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
        if (error) {
            spdlog::debug("reading the clipboard failed: {}", error->message);
            g_error_free(error);
        }
        (*read)->pending = false;
        if (text) (*read)->text = std::string(text);
        g_free(text);
    }

    GdkClipboard* m_clipboard;  // owned by the display
    std::shared_ptr<PendingRead> m_read = std::make_shared<PendingRead>();
};

}  // namespace

std::shared_ptr<Clipboard> gdk_clipboard(GdkDisplay* display) {
    if (!display) return nullptr;
    return std::make_shared<GdkClipboardService>(gdk_display_get_clipboard(display));
}

}  // namespace kesa_ui
