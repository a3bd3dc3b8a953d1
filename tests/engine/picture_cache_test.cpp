/*
 * Tests the picture cache's byte budget, its least-recently-used eviction, its keys and its cap on
 * picture size. picture_of builds RGBA pictures at 4 bytes per pixel, so a 10x10 picture counts
 * 400 bytes.
 */
#include <gtest/gtest.h>

#include "engine/picture_cache.h"

namespace pdf_viewer::engine {
namespace {

SharedPicture picture_of(std::uint32_t width, std::uint32_t height) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(static_cast<std::size_t>(width) * height * 4);
    return picture;
}

TEST(PictureCache, EvictsLeastRecentlyUsedToStayWithinItsBudget) {
    PictureCache cache(3 * 400);  // room for three 10x10 pictures
    for (std::uint32_t page = 0; page < 3; ++page) cache.insert({0, page, 96}, picture_of(10, 10));
    // find counts as a use. After it the order from oldest is pages 1, 2, 0, so inserting page 3
    // over the 1200-byte budget evicts page 1.
    ASSERT_TRUE(cache.find({0, 0, 96})) << "page 0 is now the most recently used";
    cache.insert({0, 3, 96}, picture_of(10, 10));

    EXPECT_TRUE(cache.find({0, 0, 96}));
    EXPECT_FALSE(cache.find({0, 1, 96})) << "the least recently used entry goes first";
    EXPECT_TRUE(cache.find({0, 2, 96}));
    EXPECT_TRUE(cache.find({0, 3, 96}));
    EXPECT_EQ(cache.total_bytes(), 3u * 400u);

    // Re-inserting a key replaces it without counting it twice.
    cache.insert({0, 3, 96}, picture_of(10, 10));
    EXPECT_EQ(cache.total_bytes(), 3u * 400u);
    EXPECT_FALSE(cache.find({0, 3, 120})) << "width is part of the key";
}

TEST(PictureCache, KeepsNoPictureAboveThePixelCap) {
    PictureCache cache;
    // Only the dimensions matter: 50,331,648 + 4096 pixels, without the bytes.
    auto huge = std::make_shared<Picture>();
    huge->width = 4096;
    huge->height = 12289;
    // The picture is refused outright, stored nowhere and not added to total_bytes.
    cache.insert({0, 0, 4096}, huge);
    EXPECT_FALSE(cache.find({0, 0, 4096}));
    EXPECT_EQ(cache.total_bytes(), 0u);
}

}  // namespace
}  // namespace pdf_viewer::engine
