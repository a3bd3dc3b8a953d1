/*
 * Exercises width_bucket and PageCache. The cache stores pictures per (page, width bucket) key
 * along with the frame they were last used in. It evicts the least recently used entries beyond a
 * byte budget, falls back to the nearest stored bucket of the same page, and remembers failed
 * renders.
 */
#include <gtest/gtest.h>

#include "ui/page_cache.h"

namespace pdf_viewer::ui {
namespace {

engine::SharedPicture picture(std::uint32_t w, std::uint32_t h) {
    auto p = std::make_shared<engine::Picture>();
    p->width = w;
    p->height = h;
    // The size_t cast makes w × h × 4 be computed in size_t rather than in 32-bit arithmetic.
    p->rgba.assign(std::size_t(w) * h * 4, 255);
    return p;
}

TEST(PageCache, WidthBucketsStepBy24WithinBounds) {
    struct Case {
        std::uint64_t width, bucket;
    };
    // In range, widths round down to a multiple of 24, so 250 gives 240 and 306 gives 288; 0 and
    // 50 rise to 96.
    for (const Case c : {Case{50, 96}, Case{5000, 4096}, Case{250, 240}, Case{306, 288}, Case{1224, 1224},
                         Case{0, 96}, Case{4100, 4080}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(width_bucket(c.width), c.bucket);
    }
}

TEST(PageCache, KeepsPicturesUsedThisFrameAndEvictsTheOldestBeyondItsBudget) {
    // The budget is 120,000 bytes.
    PageCache cache(3 * 100 * 100 * 4);  // room for three 100 × 100 pictures
    // Each page is stored in the frame numbered like the page, so page 0 is the oldest and page 3
    // the newest; storing alone keeps all four, although they exceed the budget.
    for (std::uint32_t page = 0; page < 4; ++page) cache.store({page, 96}, picture(100, 100), page);
    EXPECT_EQ(cache.bitmap_count(), 4u);
    ASSERT_NE(cache.use({0, 96}, 10), nullptr);  // page 0 is on screen in frame 10
    // Page 0 was touched in frame 10, so eviction removes page 1, now the oldest, to get back to
    // three pictures.
    cache.evict(10);
    EXPECT_EQ(cache.bitmap_count(), 3u);
    EXPECT_TRUE(cache.contains({0, 96}));
    EXPECT_FALSE(cache.contains({1, 96}));  // the least recently used
}

TEST(PageCache, ShowsTheNearestBucketWhileTheExactOneRenders) {
    PageCache cache;
    cache.store({2, 480}, picture(480, 620), 1);
    cache.store({2, 960}, picture(960, 1240), 1);
    cache.store({3, 720}, picture(720, 930), 1);
    // A request for width 720, with 480 and 960 both stored 240 away, gets the 480; page 3's 720
    // is never offered for page 4.
    EXPECT_EQ(cache.use_nearest({2, 720}, 2)->image.width(), 480u);
    EXPECT_EQ(cache.use_nearest({2, 240}, 2)->image.width(), 480u);
    EXPECT_EQ(cache.use_nearest({2, 2000}, 2)->image.width(), 960u);
    EXPECT_EQ(cache.use_nearest({4, 720}, 2), nullptr);
}

TEST(PageCache, AnEmptyPictureIsAFailedRenderNotAskedForAgain) {
    PageCache cache;
    cache.mark_in_flight({0, 96});
    // A null picture ends the in-flight state and marks the key as failed until clear().
    cache.store({0, 96}, nullptr, 1);
    EXPECT_FALSE(cache.in_flight({0, 96}));
    EXPECT_TRUE(cache.failed({0, 96}));
    cache.clear();
    EXPECT_FALSE(cache.failed({0, 96}));
}

}  // namespace
}  // namespace pdf_viewer::ui
