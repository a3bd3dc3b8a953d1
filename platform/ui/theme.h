#pragma once
// Theme tokens: the colours, spacing and type sizes every widget reads.
// Thread: any; plain values, read by the UI thread's drawing.

#include <cstddef>
#include <string>

#include "platform/ui/color.h"

namespace kesa_ui {

struct Colors {
    Color window;          // the document area's ground
    Color chrome;          // toolbar and panel ground
    Color surface;         // cards, buttons, popovers
    Color surface_hover;   // a surface under the pointer
    Color surface_pressed; // a surface being pressed
    Color border;          // hairlines and edges
    Color text_primary;
    Color text_secondary;
    Color text_muted;      // disabled glyphs and hints
    Color accent;
    Color accent_soft;     // tracks and selection grounds
    Color on_accent_text;  // text drawn on the accent colour
    Color error;
    Color shadow;
    Color toast_ground;    // the transient message's pill
    Color toast_text;
    Color focus_ring;      // the ring around a focused field
    Color chevron;         // arrows on floating bubbles
    Color chevron_hover;   // such an arrow under the pointer
    // Marker colours for annotations, opaque; drawn on white pages in both themes.
    Color yellow;
    Color green;
    Color pink;
    Color blue;
    Color purple;

    static constexpr std::size_t kMarkerCount = 5;
    // The marker colour of `index` in the order yellow, green, pink, blue,
    // purple; an index past the end gives yellow.
    Color marker(std::size_t index) const;

    // A lighter colour: mixes `color` towards white by `amount` (0..1).
    static Color lift(Color color, double amount);
    // Black or white, whichever reads better on `ground`.
    static Color on_accent(Color ground);
};

enum class ThemeKind { Light, Dark };

struct Theme {
    ThemeKind kind = ThemeKind::Light;
    Colors colors;
    std::string font_family = "Inter";
    double scale_factor = 1.0;  // device pixels per logical pixel
    double spacing = 12;        // the edge inset of bars and panels
    double radius = 8;          // corner radius of cards and buttons
    double text_large = 20;     // titles
    double text_body = 14;      // body text and button labels
    double text_small = 12;     // captions and secondary labels

    static Theme light();
    static Theme dark();

    // The text colour for content drawn on `ground`: primary text unless the
    // ground is the accent, where the accent's readable contrast colour wins.
    Color on_surface(Color ground) const;
};

}  // namespace kesa_ui
