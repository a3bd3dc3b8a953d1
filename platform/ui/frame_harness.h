#pragma once
// Draws the root widget headlessly into a Cairo image surface (ARGB32, scale
// 1) with the same frame code as the window, and writes PNG files. It never
// initialises GTK and needs no display.
// Thread: the thread that creates it (it plays the UI thread).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/ui/state.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

typedef struct _cairo_surface cairo_surface_t;

namespace persist {
class RecordSet;
}

namespace kesa_ui {

class Widget;

class FrameHarness {
public:
    // The harness owns the state and the root widget for its lifetime.
    static FrameHarness new_with_theme(State state, std::unique_ptr<Widget> root,
                                       std::uint32_t width, std::uint32_t height, Theme theme);
    ~FrameHarness();
    FrameHarness(FrameHarness&&) noexcept;
    FrameHarness& operator=(FrameHarness&&) = delete;

    // Attaches the record set whose document is the shared document.
    FrameHarness& with_records(std::unique_ptr<persist::RecordSet> records);

    // Gives the window a new logical size, as a host's resize does: a new
    // surface (its pixels blank until the next frame) and a Resize event to
    // the root widget. Sizes below 1 are taken as 1.
    void resize(std::uint32_t width, std::uint32_t height);

    // Draws one frame into the surface.
    void render_frame();
    // Draws frames until the widget is neither busy nor asking for another
    // frame, for at most `limit` of wall time. Fails with "Timed out waiting
    // for visuals after {n} s" when the widget never settles.
    base::Status wait_for_visuals(std::chrono::milliseconds limit);
    // Draws a final frame and writes the surface as PNG to `path`.
    base::Status render_png(const std::filesystem::path& path);

    // Hands each operation, in order, to the root widget as an operation of
    // `type` and draws one frame after each, so the next one meets the state
    // the previous one left. Stops at the first failure: the widget's error
    // as it gave it, or "Operation not handled: {json}".
    base::Status apply_operations(std::string_view type, std::span<const std::string> operations);
    // Writes the root widget's view state (JSON text) to `path`. Fails when
    // the widget keeps none or the file cannot be written.
    base::Status write_view_state(const std::filesystem::path& path) const;
    // Writes the root widget's accessibility tree, with the actions its
    // nodes offer, as JSON to `path`.
    base::Status write_access_tree(const std::filesystem::path& path) const;

    Widget& root() { return *m_root; }
    State& state() { return m_state; }
    TextRenderer& text() { return m_text; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    // Borrowed: the surface of the last frame, valid while the harness lives.
    cairo_surface_t* surface() const { return m_surface; }
    // The straight-alpha RGBA value of a pixel of the last frame.
    std::uint32_t pixel_rgba(std::uint32_t x, std::uint32_t y) const;

private:
    FrameHarness(State state, std::unique_ptr<Widget> root, std::uint32_t width,
                 std::uint32_t height, Theme theme);

    State m_state;
    std::unique_ptr<Widget> m_root;
    std::uint32_t m_width;
    std::uint32_t m_height;
    Theme m_theme;
    TextRenderer m_text;
    cairo_surface_t* m_surface = nullptr;  // owned
};

}  // namespace kesa_ui
