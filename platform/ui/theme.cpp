/*
 * Builds the light and dark palettes and the colour helpers widgets use: mixing toward white,
 * choosing a readable ink for a ground by WCAG-style contrast, and picking marker colours by
 * index. Both palettes share the five marker constants. on_surface checks a ground against the
 * accent first and otherwise picks a fixed light or dark ink by luminance.
 */
#include "platform/ui/theme.h"

#include <algorithm>
#include <cmath>

namespace kesa_ui {
namespace {

// Marker colours are drawn on white pages whatever the theme, so both themes share them.
constexpr Color kYellow = Color::hex(0xf6c945);
constexpr Color kGreen = Color::hex(0x5cc689);
constexpr Color kPink = Color::hex(0xf27aae);
constexpr Color kBlue = Color::hex(0x58a6f0);
constexpr Color kPurple = Color::hex(0xa07cf0);

// Linear interpolation: t = 0 gives from, t = 1 gives to.
double mix(double from, double to, double t) { return from + (to - from) * t; }

// WCAG relative luminance of an sRGB colour.
double luminance(Color c) {
    // Channels are taken as sRGB in 0..1 and linearised before weighting.
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

}  // namespace

Color Colors::lift(Color color, double amount) {
    // The amount is clamped to 0..1 and alpha is kept; e.g. a red of 0.2 lifted by 0.5 becomes
    // 0.6.
    const double t = std::clamp(amount, 0.0, 1.0);
    return {mix(color.r, 1.0, t), mix(color.g, 1.0, t), mix(color.b, 1.0, t), color.a};
}

Color Colors::on_accent(Color ground) {
    // Whichever of the two inks reads better on the ground, measured against
    // the inks themselves (the dark one is not black).
    const Color light = Color::hex(0xffffff);
    const Color dark = Color::hex(0x111827);
    // Each ratio is the lighter luminance plus 0.05 over the darker plus 0.05; e.g. a white ground
    // gives 1 for the light ink and more than 1 for the dark one, so dark wins. Ties go to the
    // light ink.
    const double l = luminance(ground);
    const double on_light = (luminance(light) + 0.05) / (l + 0.05);
    const double on_dark = (l + 0.05) / (luminance(dark) + 0.05);
    return on_light >= on_dark ? light : dark;
}

Color Colors::marker(std::size_t index) const {
    // Index 0, and every index from kMarkerCount up, falls to the default branch.
    switch (index) {
    case 1: return green;
    case 2: return pink;
    case 3: return blue;
    case 4: return purple;
    default: return yellow;
    }
}

Theme Theme::light() {
    Theme t;
    // Designated initialisers must follow the member order declared in Colors.
    t.kind = ThemeKind::Light;
    t.colors = Colors{
        .window = Color::hex(0xeef0f4),
        .chrome = Color::hex(0xfbfbfc),
        .surface = Color::hex(0xffffff),
        .surface_hover = Color::hex(0xf3f4f7),
        .surface_pressed = Color::hex(0xe7e9ee),
        .border = Color::hex(0xdcdfe6),
        .text_primary = Color::hex(0x1c1f26),
        .text_secondary = Color::hex(0x5b6270),
        .text_muted = Color::hex(0x9aa1ad),
        .accent = Color::hex(0x3b6cf6),
        .accent_soft = Color::hex(0xdfe7fd),
        .on_accent_text = Color::hex(0xffffff),
        .error = Color::hex(0xc9372c),
        .shadow = Color::hex(0x101828, 0.10),
        .toast_ground = Color::hex(0x1f2430, 0.94),
        .toast_text = Color::hex(0xf5f6f8),
        .focus_ring = Color::hex(0x3b6cf6, 0.65),
        .chevron = Color::hex(0x5b6270),
        .chevron_hover = Color::hex(0x3b6cf6),
        .yellow = kYellow,
        .green = kGreen,
        .pink = kPink,
        .blue = kBlue,
        .purple = kPurple,
    };
    return t;
}

Theme Theme::dark() {
    Theme t;
    t.kind = ThemeKind::Dark;
    t.colors = Colors{
        .window = Color::hex(0x16181d),
        .chrome = Color::hex(0x1e2127),
        .surface = Color::hex(0x262a31),
        .surface_hover = Color::hex(0x2e333b),
        .surface_pressed = Color::hex(0x363c46),
        .border = Color::hex(0x353a43),
        .text_primary = Color::hex(0xe9ebef),
        .text_secondary = Color::hex(0xa9afba),
        .text_muted = Color::hex(0x6f7682),
        .accent = Color::hex(0x6b93ff),
        .accent_soft = Color::hex(0x2a3557),
        .on_accent_text = Color::hex(0x0d1020),
        .error = Color::hex(0xff7a6e),
        .shadow = Color::hex(0x000000, 0.35),
        .toast_ground = Color::hex(0xeef0f4, 0.96),
        .toast_text = Color::hex(0x1c1f26),
        .focus_ring = Color::hex(0x6b93ff, 0.7),
        .chevron = Color::hex(0xa9afba),
        .chevron_hover = Color::hex(0x6b93ff),
        .yellow = kYellow,
        .green = kGreen,
        .pink = kPink,
        .blue = kBlue,
        .purple = kPurple,
    };
    return t;
}

Color Theme::on_surface(Color ground) const {
    // Only an exact match with the accent takes on_accent_text; any other ground goes by
    // luminance, e.g. 0.1 gives the light ink and 0.5 the dark one.
    if (ground == colors.accent) return colors.on_accent_text;
    return luminance(ground) < 0.25 ? Color::hex(0xf1f2f5) : Color::hex(0x1c1f26);
}

}  // namespace kesa_ui
