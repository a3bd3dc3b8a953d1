/*
 * Bitmaps sit in a map ordered by page, then bucket, so each page's buckets are adjacent; the
 * nearest-bitmap lookup depends on that. use and use_nearest stamp the current frame number, and
 * evict later sorts by those stamps. store converts an arrived picture, clears its in-flight mark
 * and keeps m_bytes in step with the map. Text layers are tracked separately by page number.
 */
#include "ui/page_cache.h"

#include "platform/ui/cached_layer.h"

#include <algorithm>
#include <vector>

namespace pdf_viewer::ui {

std::uint32_t width_bucket(std::uint64_t width) {
    // Rounds down with a floor of one step, then clamps: 1000 gives 41 steps, so 984; 10 gives 24,
    // clamped up to 96; 10000 gives 9984, clamped to 4096.
    const std::uint64_t steps = std::max<std::uint64_t>(width / kBucketStep, 1);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(steps * kBucketStep, kMinBucket, kMaxBucket));
}

const PageBitmap* PageCache::use(BitmapKey key, std::uint64_t frame) {
    auto it = m_bitmaps.find(key);
    if (it == m_bitmaps.end()) return nullptr;
    it->second.last_used = frame;
    return &it->second;
}

namespace {

// The entry of the page's bitmap nearest to the key's bucket (the exact one,
// else the largest smaller one, else the smallest larger one), or end().
template <class Bitmaps>
auto find_nearest(Bitmaps& bitmaps, BitmapKey key) {
    // lower_bound yields the first key at or after (page, bucket); its predecessor, if on the same
    // page, is the largest smaller bucket. With 480 and 960 stored, a request for 720 gets 480.
    auto above = bitmaps.lower_bound(key);
    if (above != bitmaps.end() && above->first == key) return above;
    if (above != bitmaps.begin() && std::prev(above)->first.page == key.page) return std::prev(above);
    if (above != bitmaps.end() && above->first.page == key.page) return above;
    return bitmaps.end();
}

}  // namespace

const PageBitmap* PageCache::use_nearest(BitmapKey key, std::uint64_t frame) {
    auto it = find_nearest(m_bitmaps, key);
    if (it == m_bitmaps.end()) return nullptr;
    it->second.last_used = frame;
    return &it->second;
}

const PageBitmap* PageCache::nearest(BitmapKey key) const {
    auto it = find_nearest(m_bitmaps, key);
    return it == m_bitmaps.end() ? nullptr : &it->second;
}

void PageCache::store(BitmapKey key, const engine::SharedPicture& picture, std::uint64_t frame) {
    // The in-flight mark goes first, so even a failed store leaves the key out of m_in_flight.
    m_in_flight.erase(key);
    if (!picture || picture->width == 0 || picture->height == 0) return mark_failed(key);
    // Share the picture's pixels for the one conversion; the result owns its own copy.
    kesa_ui::RgbaImage rgba{picture->width, picture->height,
                            std::shared_ptr<const std::vector<std::uint8_t>>(picture, &picture->rgba)};
    PageBitmap bitmap{kesa_ui::PreparedImage(rgba), frame, kesa_ui::next_generation()};
    if (bitmap.image.is_empty()) return mark_failed(key);
    // Replacing a key subtracts the old image's bytes first, so m_bytes is not counted twice.
    if (auto old = m_bitmaps.find(key); old != m_bitmaps.end()) m_bytes -= old->second.image.byte_size();
    m_bytes += bitmap.image.byte_size();
    m_bitmaps[key] = std::move(bitmap);
}

void PageCache::evict(std::uint64_t frame) {
    if (m_bytes <= m_budget) return;
    std::vector<std::pair<std::uint64_t, BitmapKey>> by_age;
    for (const auto& [key, bitmap] : m_bitmaps)
        if (bitmap.last_used < frame) by_age.emplace_back(bitmap.last_used, key);
    // Sorted oldest first; equal ages fall back to key order.
    std::sort(by_age.begin(), by_age.end());
    for (const auto& [age, key] : by_age) {
        if (m_bytes <= m_budget) break;
        auto it = m_bitmaps.find(key);
        m_bytes -= it->second.image.byte_size();
        m_bitmaps.erase(it);
    }
}

const engine::TextLayer* PageCache::text(std::uint32_t page) const {
    auto it = m_texts.find(page);
    return it == m_texts.end() ? nullptr : it->second.get();
}

void PageCache::store_text(std::uint32_t page, engine::SharedTextLayer layer) {
    // Marks the page done even for a null layer, so a failed text request is not retried; text()
    // then returns null.
    m_text_done.insert(page);
    if (layer) m_texts[page] = std::move(layer);
}

// Failed renders are forgotten too, so they can be requested again; the budget stays.
void PageCache::clear() {
    m_bitmaps.clear();
    m_in_flight.clear();
    m_failed.clear();
    m_texts.clear();
    m_text_done.clear();
    m_text_requested.clear();
    m_bytes = 0;
}

}  // namespace pdf_viewer::ui
