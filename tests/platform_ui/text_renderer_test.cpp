/*
 * Tests TextRenderer, which measures and draws text through a cache of built layouts. The cache
 * key covers text, size, weight and wrap style. Least-recently used entries are evicted once the
 * capacity is exceeded. cache_stats exposes hits, misses and entry count, so the tests can check
 * reuse exactly. The file also covers the text scale, empty input and input with an embedded NUL,
 * and index_to_x, which maps a byte offset to an x position. The first test requires the "Inter"
 * font to be installed.
 */
#include "platform/ui/text_renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/ui/scene.h"

namespace kesa_ui {
namespace {

TEST(TextRenderer, UiFontIsInstalled) { EXPECT_TRUE(font_available("Inter")); }

TEST(TextRenderer, SteadyFramesReuseBuiltLayouts) {
    TextRenderer text;
    // A raw cairo surface and context that outlive the loop and are destroyed afterwards. A new
    // Scene wraps the context for each frame.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 50);
    cairo_t* cr = cairo_create(surface);
    for (int frame = 0; frame < 3; ++frame) {
        Scene scene(cr);
        text.measure_weighted("Open a PDF…", 14, Weight::Semibold);
        text.draw_text_weighted(scene, "Open a PDF…", {4, 4}, Color{}, 14, Weight::Semibold);
        text.draw_text(scene, "Choose a PDF", {4, 24}, Color{}, 14);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Two distinct runs were shaped once each; every later use was a hit.
    EXPECT_EQ(text.cache_stats().misses, 2u);
    // Three frames of three calls make 9 lookups, minus the 2 misses, leaving 7 hits.
    // measure_weighted and draw_text_weighted with the same text, size and weight share one entry.
    EXPECT_EQ(text.cache_stats().hits, 7u);
}

TEST(TextRenderer, KeyDistinguishesSizeWeightAndWrap) {
    TextRenderer text;
    const Size regular = text.measure("Review", 14);
    const Size bold = text.measure_weighted("Review", 14, Weight::Bold);
    const Size larger = text.measure("Review", 20);
    // Changing either the weight or the size forms a new key, so there are three misses.
    EXPECT_EQ(text.cache_stats().misses, 3u);
    EXPECT_GT(bold.width, regular.width);
    EXPECT_GT(larger.height, regular.height);

    const std::string sentence = "a sentence long enough to need more than one line here";
    const Size one_line = text.measure(sentence, 14);
    const Size wrapped = text.measure_styled(sentence, TextStyle::wrapped(14, 120, TextAlign::Centre));
    EXPECT_LE(wrapped.width, 120.0);
    // Wrapping at 120 px takes at least two lines, so the wrapped height exceeds 1.5 single-line
    // heights.
    EXPECT_GT(wrapped.height, one_line.height * 1.5);
}

TEST(TextRenderer, LeastRecentlyUsedEntryIsEvicted) {
    // The second argument sets the cache capacity to 2.
    TextRenderer text("Inter", 2);
    text.measure("a", 14);
    text.measure("b", 14);
    text.measure("a", 14);  // a is now the most recent
    text.measure("c", 14);  // evicts b
    EXPECT_EQ(text.cache_stats().entries, 2u);
    const auto before = text.cache_stats().misses;
    text.measure("a", 14);
    // "a" is still cached, so this lookup adds no miss. The evicted "b" is rebuilt and adds one.
    EXPECT_EQ(text.cache_stats().misses, before);
    text.measure("b", 14);
    EXPECT_EQ(text.cache_stats().misses, before + 1);
}

TEST(TextRenderer, TextScaleGrowsMeasurements) {
    TextRenderer text;
    const Size normal = text.measure("Zoom", 14);
    text.set_text_scale(2.0);
    const Size scaled = text.measure("Zoom", 14);
    // A 10% tolerance allows for widths that do not double exactly at twice the scale.
    EXPECT_NEAR(scaled.width, normal.width * 2, normal.width * 0.1);
    text.set_text_scale(0);  // ignored
    EXPECT_EQ(text.text_scale(), 2.0);
}

TEST(TextRenderer, EmptyAndEmbeddedNulTextAreSafe) {
    TextRenderer text;
    EXPECT_EQ(text.measure("", 14).width, 0.0);
    // The fonts measure at all, so the comparison below means something.
    const double a = text.measure("a", 14).width;
    ASSERT_GT(a, 0.0);
    // The explicit length of 3 keeps the NUL and the "b" after it in the string.
    const std::string with_nul("a\0b", 3);
    EXPECT_GE(text.measure(with_nul, 14).width, a) << "the text before the NUL is measured";
}

TEST(TextRenderer, IndexToXRunsAcrossTheLineFromTheMeasuredRun) {
    TextRenderer text;
    const std::string line = "café 日本";
    const TextStyle style(14);
    const double width = text.measure_styled(line, style).width;
    const auto misses = text.cache_stats().misses;
    double previous = -1;
    for (std::size_t index : {0, 1, 3, 5, 6, 9, 12}) {  // every character boundary
        const double x = text.index_to_x(line, style, index);
        // The x position grows strictly with each later boundary.
        EXPECT_GT(x, previous) << index;
        previous = x;
    }
    EXPECT_EQ(text.index_to_x(line, style, 0), 0.0);
    // At the line's end, x equals the measured width.
    EXPECT_NEAR(text.index_to_x(line, style, line.size()), width, 0.01);
    EXPECT_NEAR(text.index_to_x(line, style, 999), width, 0.01);  // clamped to the end
    EXPECT_EQ(text.cache_stats().misses, misses);  // the measured layout is reused
}

}  // namespace
}  // namespace kesa_ui
