#pragma once
// A person's round badge: their initials on a colour that stays the same for
// the same initials, so a reader learns to tell authors apart at a glance.
// Thread: UI thread only.

#include <string>
#include <string_view>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

class Avatar {
  public:
    // Up to two initials: the first characters of the first and last words
    // of `name`, ASCII letters upper-cased; "?" for a blank name.
    static std::string initials_of(std::string_view name);
    // One of a fixed palette of mid-tone colours, chosen by a hash of
    // `initials`; white initials read on every one of them.
    static Color color_for_initials(std::string_view initials);
    // A filled circle of `diameter` with its top-left at `origin` and the
    // initials of `name` centred in it.
    static void draw_at(Scene& scene, TextRenderer& text, const Theme& theme, Point origin, double diameter,
                        std::string_view name);
};

}  // namespace kesa_ui
