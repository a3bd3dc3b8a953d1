#pragma once
// An offscreen picture for drawing tests: a Cairo image surface with a Scene,
// a text renderer and the light theme, and a pixel reader.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::ui::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Offscreen {
public:
    Offscreen(int width, int height)
        : m_width(width), m_height(height),
          m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
          m_cr(cairo_create(m_surface)), m_scene(std::make_unique<kesa_ui::Scene>(m_cr)) {
        m_scene->fill_rect({0, 0, double(width), double(height)}, kesa_ui::Color{1, 1, 1, 1});
    }
    ~Offscreen() {
        m_scene.reset();
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    kesa_ui::Scene& scene() { return *m_scene; }
    kesa_ui::TextRenderer& text() { return m_text; }
    const kesa_ui::Theme& theme() const { return m_theme; }

    Rgb pixel(int x, int y) {
        cairo_surface_flush(m_surface);
        const auto* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        return {int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
    }
    // Pixels in the rectangle [x0, x1) × [y0, y1) that pass `keep`.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& keep) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x) n += keep(pixel(x, y));
        return n;
    }
    int non_white(int x0, int y0, int x1, int y1) {
        return count(x0, y0, x1, y1, [](Rgb c) { return c.r < 250 || c.g < 250 || c.b < 250; });
    }

private:
    int m_width, m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    std::unique_ptr<kesa_ui::Scene> m_scene;
    kesa_ui::TextRenderer m_text;
    kesa_ui::Theme m_theme = kesa_ui::Theme::light();
};

}  // namespace pdf_viewer::ui::testing
