#include "platform/ui/avatar.h"

#include <gtest/gtest.h>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

TEST(Avatar, InitialsAreTheFirstAndLastWordsFirstCharacters) {
    struct Case {
        const char* name;
        const char* initials;
    };
    for (const Case c :
         {Case{"Ada Lovelace", "AL"}, Case{"ada", "A"}, Case{"  grace  brewster murray hopper ", "GH"},
          Case{"Émile Zola", "ÉZ"}, Case{"", "?"}, Case{" \t", "?"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Avatar::initials_of(c.name), c.initials);
    }
}

// Every copy of the program, on every machine, gives a person the same
// colour: fixed expectations, not a colour compared with itself.
TEST(Avatar, InitialsMapToTheSameColourOnEveryMachine) {
    struct Case {
        const char* initials;
        std::uint32_t rgb;
    };
    for (const Case c : {Case{"AL", 0x2f6fde}, Case{"A", 0xbe185d}, Case{"GH", 0xc2410c}, Case{"ÉZ", 0x1f8a70},
                         Case{"?", 0x4d7c0f}, Case{"BO", 0x4d7c0f}}) {
        SCOPED_TRACE(c.initials);
        EXPECT_EQ(Avatar::color_for_initials(c.initials), Color::hex(c.rgb));
    }
    // Over a handful of people at least two colours show.
    const Color first = Avatar::color_for_initials("AL");
    bool differs = false;
    for (const char* initials : {"BO", "CD", "EF", "GH", "IJ"})
        differs |= !(Avatar::color_for_initials(initials) == first);
    EXPECT_TRUE(differs);
}

TEST(Avatar, DrawsARoundBadgeInItsColour) {
    testing::Canvas canvas(40, 40);
    Scene scene(canvas.cr());
    TextRenderer text;
    Avatar::draw_at(scene, text, Theme::light(), {8, 8}, 24, "Ada Lovelace");
    EXPECT_EQ(canvas.at(11, 20), testing::rgba255(Avatar::color_for_initials("AL")));  // left of the letters
    EXPECT_FALSE(canvas.painted(9, 9));    // outside the circle, in its box's corner
    EXPECT_FALSE(canvas.painted(35, 20));  // right of the box
}

}  // namespace
}  // namespace kesa_ui
