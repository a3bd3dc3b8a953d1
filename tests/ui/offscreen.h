#pragma once
// An offscreen picture for the viewer's drawing tests: the toolkit's test
// canvas painted white, with a Scene, a text renderer, the light theme and
// pixel counts.

#include <algorithm>
#include <functional>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace pdf_viewer::ui::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Offscreen {
public:
    Offscreen(int width, int height) : m_width(width), m_height(height), m_canvas(width, height), m_scene(m_canvas.cr()) {
        m_scene.fill_rect({0, 0, double(width), double(height)}, kesa_ui::Color{1, 1, 1, 1});
    }

    kesa_ui::Scene& scene() { return m_scene; }
    kesa_ui::TextRenderer& text() { return m_text; }
    const kesa_ui::Theme& theme() const { return m_theme; }

    Rgb pixel(int x, int y) {
        const auto c = m_canvas.at(x, y);
        return {c[0], c[1], c[2]};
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
    kesa_ui::testing::Canvas m_canvas;
    kesa_ui::Scene m_scene;
    kesa_ui::TextRenderer m_text;
    kesa_ui::Theme m_theme = kesa_ui::Theme::light();
};

}  // namespace pdf_viewer::ui::testing
