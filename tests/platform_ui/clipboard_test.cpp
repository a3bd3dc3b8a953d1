/*
 * Tests MemoryClipboard through the text_selection copy helpers, its read protocol of asking first
 * and then taking, and PreparedImage's clamped RGBA region reads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/prepared_image.h"

namespace kesa_ui {
namespace {

TEST(Clipboard, CopiesTextAndWellFormedImagesOnly) {
    MemoryClipboard clipboard;
    // Empty text is refused and leaves the clipboard empty.
    EXPECT_FALSE(text_selection::clipboard_copy(clipboard, ""));
    EXPECT_FALSE(clipboard.text().has_value());
    EXPECT_TRUE(text_selection::clipboard_copy(clipboard, "keeper"));
    EXPECT_EQ(clipboard.text(), "keeper");

    // 24 bytes, enough for 2×3 or 3×2 pixels at four bytes each.
    const std::vector<std::uint8_t> pixels(2 * 3 * 4, 0x80);
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        bool copied;
    };
    // A copy is expected to succeed when the byte count equals width × height × 4. It fails on a
    // short buffer (20 bytes for 2×3), an oversized one (24 bytes for 2×2) or a zero side.
    for (const Case& c : std::vector<Case>{{2, 3, 24, true}, {3, 2, 24, true}, {2, 3, 20, false},
                                           {0, 3, 0, false}, {2, 2, 24, false}, {4, 0, 0, false}}) {
        EXPECT_EQ(text_selection::clipboard_copy_image(clipboard, c.width, c.height,
                                                       std::span(pixels.data(), c.bytes)),
                  c.copied)
            << c.width << "x" << c.height << " with " << c.bytes << " bytes";
    }
    // The last good copy replaced the text.
    ASSERT_TRUE(clipboard.image().has_value());
    EXPECT_EQ(clipboard.image()->width, 3u);
    // The copies that failed after the 3×2 one left it in place.
    EXPECT_FALSE(clipboard.text().has_value());
}

TEST(Clipboard, ReadsAreAskedForThenTaken) {
    MemoryClipboard clipboard;
    clipboard.set_text("pasted");
    // take_text gives nothing until request_text has been called, even though text is set.
    EXPECT_FALSE(clipboard.take_text().has_value());  // nothing was asked for
    clipboard.request_text();
    // The memory clipboard answers a request at once, so nothing stays pending.
    EXPECT_FALSE(clipboard.text_pending());
    EXPECT_EQ(clipboard.take_text(), "pasted");
    EXPECT_FALSE(clipboard.take_text().has_value());  // one read, one text
}

TEST(PreparedImage, RegionsReadBackAsStraightRgbaAndClampToTheImage) {
    // 3 × 2: an opaque red pixel, a half-transparent green one, the rest opaque blue.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    // Every pixel starts as opaque blue, four bytes each in R, G, B, A order. The next two lines
    // make pixel 0 red and pixel 1 green 200 at alpha 128.
    for (int i = 0; i < 6; ++i) bytes->insert(bytes->end(), {0, 0, 255, 255});
    (*bytes)[0] = 255, (*bytes)[2] = 0;
    (*bytes)[4] = 0, (*bytes)[5] = 200, (*bytes)[6] = 0, (*bytes)[7] = 128;
    const PreparedImage image(RgbaImage{3, 2, bytes});

    const std::vector<std::uint8_t> row = image.rgba_region(0, 0, 2, 1);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // A tolerance of 2 allows for rounding when a half-transparent pixel is turned back into
    // straight alpha.
    EXPECT_NEAR(row[5], 200, 2);
    EXPECT_EQ(row[7], 128);
    // A size of 10 by 10 reaches past the 3×2 image and is cut to what lies inside.
    EXPECT_EQ(image.rgba_region(2, 1, 10, 10).size(), 4u);  // clamped to the last pixel
    // Starting at x 3, one past the last column, leaves nothing.
    EXPECT_TRUE(image.rgba_region(3, 0, 5, 2).empty());
}

}  // namespace
}  // namespace kesa_ui
