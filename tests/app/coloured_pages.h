#pragma once
// Three Letter pages painted red, green and blue, so that each thumbnail (or
// page) says which page it shows, and the hue a window picture shows at a point.
// Thread: any; plain values.

#include <cstdint>
#include <string>

#include "tests/app/window_session.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app::testing {

enum class Hue { Red, Green, Blue, Other };

inline engine::testing::PdfRecipe coloured_pages() {
    engine::testing::PdfRecipe recipe;
    recipe.pages.clear();
    for (const char* fill : {"0.85 0.1 0.1", "0.1 0.7 0.2", "0.15 0.25 0.85"}) {
        engine::testing::BuilderPage page;
        page.unbalanced_prefix = std::string("q ") + fill + " rg 0 0 612 792 re f Q\n";
        recipe.pages.push_back(page);
    }
    return recipe;
}

inline Hue hue_at(const WindowPicture& picture, kesa_ui::Point p) {
    const std::uint32_t c = picture.at(int(p.x), int(p.y));
    const int r = int((c >> 16) & 0xff), g = int((c >> 8) & 0xff), b = int(c & 0xff);
    if (r > 150 && g < 90 && b < 90) return Hue::Red;
    if (g > 120 && r < 90 && b < 110) return Hue::Green;
    if (b > 150 && r < 100 && g < 120) return Hue::Blue;
    return Hue::Other;
}

}  // namespace pdf_viewer::app::testing
