/*
 * Tests Button's chip colours for each interaction state in both themes, and checks that paint
 * fills the face and draws the label centred in its rect.
 */
#include "platform/ui/button.h"

#include <gtest/gtest.h>

#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

TEST(Button, ChipColoursFollowTheState) {
    for (const Theme& theme : {Theme::light(), Theme::dark()}) {
        const Colors& c = theme.colors;
        struct Case {
            const char* name;
            ButtonState state;
            Color fill;
            Color label;
        };
        // Disabled wins over hover: a disabled chip keeps the plain fill and gets a muted label.
        const Case cases[] = {
            {"plain", {}, c.surface, c.text_primary},
            {"hovered", {.hovered = true}, c.surface_hover, c.text_primary},
            {"pressed", {.hovered = true, .pressed = true}, c.surface_pressed, c.text_primary},
            {"active", {.active = true}, c.accent_soft, c.accent},
            {"disabled ignores hover", {.hovered = true, .enabled = false}, c.surface, c.text_muted},
        };
        for (const Case& k : cases) {
            const button::FaceColors face = Button::chip_colors(theme, k.state);
            EXPECT_EQ(face.fill, k.fill) << k.name;
            EXPECT_EQ(face.label, k.label) << k.name;
        }
        // Hovering an active chip tints it without losing the active look.
        const button::FaceColors hovered_active =
            Button::chip_colors(theme, {.hovered = true, .active = true});
        // The fill moves off accent_soft while the border stays accent.
        EXPECT_NE(hovered_active.fill, c.accent_soft);
        EXPECT_EQ(hovered_active.border, c.accent);
    }
}

TEST(Button, PaintsItsFaceAndCentresTheLabel) {
    const Theme theme = Theme::light();
    TextRenderer text;
    testing::Canvas canvas(120, 40);
    {
        Scene scene(canvas.cr());
        // The label is two solid block characters, so its middle pixel is the label colour. The
        // inner scope ends the Scene before any pixel is read.
        Button::paint(scene, text, theme, {0, 0, 120, 40}, "██", {.active = true});
    }
    // x 10 lies inside the face but left of a short label centred near x 60.
    EXPECT_EQ(canvas.at(10, 20), testing::rgba255(theme.colors.accent_soft));
    EXPECT_EQ(canvas.at(60, 20), testing::rgba255(theme.colors.accent));  // the label's middle
}

}  // namespace
}  // namespace kesa_ui
