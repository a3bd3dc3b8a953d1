// Text the toolkit chooses to set on a coloured ground stays readable: at
// least 4.5:1 by the WCAG contrast ratio, on the accent and on each marker
// colour, in both themes.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

double relative_luminance(Color c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(Color a, Color b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Theme, InkOnAColouredGroundReadsAtFourAndAHalfToOne) {
    for (const Theme& theme : {Theme::light(), Theme::dark()}) {
        const Colors& c = theme.colors;
        const std::pair<const char*, Color> grounds[] = {{"accent", c.accent}, {"yellow", c.yellow},
                                                         {"green", c.green},   {"pink", c.pink},
                                                         {"blue", c.blue},     {"purple", c.purple}};
        for (const auto& [name, ground] : grounds) {
            SCOPED_TRACE(std::string(theme.kind == ThemeKind::Light ? "light " : "dark ") + name);
            EXPECT_GE(contrast(Colors::on_accent(ground), ground), 4.5);
        }
        EXPECT_GE(contrast(theme.on_surface(c.accent), c.accent), 4.5);
    }
}

}  // namespace
}  // namespace kesa_ui
