/*
 * FrameHarness owns the state, the root widget and an ARGB32 Cairo surface of the window size.
 * render_frame clears the surface and runs the shared frame steps at scale 1. wait_for_visuals,
 * render_png and apply_operations all draw through render_frame. Resize events keep the root's
 * size matched to the surface, and write_text backs the JSON file outputs.
 */
#include "platform/ui/frame_harness.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include <cairo.h>
#include <fmt/format.h>

#include "platform/store/record_set.h"
#include "platform/ui/frame.h"
#include "platform/ui/scene.h"
#include "platform/ui/widget.h"

namespace kesa_ui {
namespace {

// Adds a trailing newline; a failure to open, write or close is reported as an Io error.
base::Status write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text << '\n';
    if (out) out.close();
    if (!out)
        return base::fail(base::ErrorKind::Io, fmt::format("writing {}: {}", path.string(), std::strerror(errno)));
    return {};
}

}  // namespace

FrameHarness FrameHarness::new_with_theme(State state, std::unique_ptr<Widget> root,
                                          std::uint32_t width, std::uint32_t height, Theme theme) {
    return FrameHarness(std::move(state), std::move(root), width, height, std::move(theme));
}

FrameHarness::FrameHarness(State state, std::unique_ptr<Widget> root, std::uint32_t width,
                           std::uint32_t height, Theme theme)
    : m_state(std::move(state)),
      m_root(std::move(root)),
      m_width(std::max<std::uint32_t>(width, 1)),
      m_height(std::max<std::uint32_t>(height, 1)),
      m_theme(std::move(theme)),
      m_text(m_theme.font_family) {
    // Cairo gives an error surface rather than null on failure, so render_png checks the surface
    // status.
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(m_width),
                                           static_cast<int>(m_height));
    // The root learns its size before the first frame.
    if (m_root) m_root->handle_event(Resize{double(m_width), double(m_height), 1.0}, m_state);
}

// The text renderer is rebuilt from the moved theme, and the other harness's surface pointer is
// nulled so its destructor does not destroy it.
FrameHarness::FrameHarness(FrameHarness&& other) noexcept
    : m_state(std::move(other.m_state)),
      m_root(std::move(other.m_root)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_theme(std::move(other.m_theme)),
      m_text(m_theme.font_family),
      m_surface(std::exchange(other.m_surface, nullptr)) {}

FrameHarness::~FrameHarness() {
    // The root may hold references into the shared document; drop it first.
    m_root.reset();
    if (m_surface) cairo_surface_destroy(m_surface);
}

FrameHarness& FrameHarness::with_records(std::unique_ptr<persist::RecordSet> records) {
    m_state.attach_records(std::move(records));
    return *this;
}

void FrameHarness::resize(std::uint32_t width, std::uint32_t height) {
    m_width = std::max<std::uint32_t>(width, 1);
    m_height = std::max<std::uint32_t>(height, 1);
    // The new surface is blank until the next frame.
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(m_width),
                                           static_cast<int>(m_height));
    if (m_root) m_root->handle_event(Resize{double(m_width), double(m_height), 1.0}, m_state);
}

void FrameHarness::render_frame() {
    if (!m_root || !m_surface) return;
    cairo_t* cr = cairo_create(m_surface);
    // CLEAR paints every pixel fully transparent; OVER is restored for the widget's drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    {
        Scene scene(cr);
        run_frame(*m_root, m_state, m_theme, m_text, scene, Rect{0, 0, double(m_width), double(m_height)},
                  1.0);
    }
    cairo_destroy(cr);
    // Flushed so the PNG writer and pixel_rgba see every pixel drawn.
    cairo_surface_flush(m_surface);
}

base::Status FrameHarness::wait_for_visuals(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPoll = std::chrono::milliseconds(16);
    const auto deadline = Clock::now() + limit;
    // At least one frame is drawn even with a zero limit; a 100 ms limit allows about six 16 ms
    // polls.
    while (true) {
        render_frame();
        if (!m_root || (!m_root->busy() && !m_root->needs_frame())) return {};
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPoll);
        // A manual clock would never reach the deadline of a timer; step it
        // along with the wall clock so timed animations can settle.
        m_state.clock().advance(kPoll);
    }
    // {:g} formats 1500 ms as "1.5 s".
    const double seconds = std::chrono::duration<double>(limit).count();
    return base::fail(base::ErrorKind::Busy,
                      fmt::format("Timed out waiting for visuals after {:g} s", seconds));
}

base::Status FrameHarness::render_png(const std::filesystem::path& path) {
    render_frame();
    if (!m_surface || cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        return base::fail("the screenshot surface could not be created");
    const cairo_status_t status = cairo_surface_write_to_png(m_surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return base::fail(base::ErrorKind::Io, fmt::format("writing {}: {}", path.string(),
                                                           cairo_status_to_string(status)));
    return {};
}

base::Status FrameHarness::apply_operations(std::string_view type,
                                            std::span<const std::string> operations) {
    for (const std::string& json : operations) {
        // TRY returns the widget's own error at once; a missing root or a false result counts as
        // unhandled.
        const bool handled = m_root && TRY(m_root->apply_operation(type, json));
        if (!handled)
            return base::fail(base::ErrorKind::Unsupported, fmt::format("Operation not handled: {}", json));
        render_frame();
    }
    return {};
}

base::Status FrameHarness::write_view_state(const std::filesystem::path& path) const {
    auto state = m_root ? m_root->view_state_json() : std::nullopt;
    if (!state) return base::fail(base::ErrorKind::Unsupported, "the window has no view state to write");
    return write_text(path, *state);
}

base::Status FrameHarness::write_access_tree(const std::filesystem::path& path) const {
    if (!m_root) return base::fail(base::ErrorKind::Unsupported, "the window has no accessibility tree to write");
    return write_text(path, access_tree_json(m_root->accessibility_with_bindings()));
}

// Cairo ARGB32 pixels are premultiplied native-endian words, alpha in the top byte; out-of-range
// or missing pixels give 0.
std::uint32_t FrameHarness::pixel_rgba(std::uint32_t x, std::uint32_t y) const {
    if (!m_surface || x >= m_width || y >= m_height) return 0;
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const std::uint32_t argb =
        *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride + x * 4);
    const std::uint32_t a = argb >> 24;
    // Undoes premultiplication with rounding: stored a=128, r=64 gives (64·255 + 64) / 128 = 128,
    // so the result is 0x80000080; a=0 gives 0.
    auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
    const std::uint32_t r = un((argb >> 16) & 0xff), g = un((argb >> 8) & 0xff), b = un(argb & 0xff);
    return (r << 24) | (g << 16) | (b << 8) | a;
}

}  // namespace kesa_ui
