#pragma once
// What the viewer keeps of the open document's pages between frames: page
// pictures by (page index, width bucket), converted once for drawing; the
// set of renders in flight; and the text layers of the pages whose text has
// arrived. Pictures no frame has used for a while are evicted once the cache
// holds more than its byte budget, so only pages near the view stay.
// Thread: UI thread only.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "engine/picture.h"
#include "engine/text_layer.h"
#include "platform/ui/prepared_image.h"

namespace pdf_viewer::ui {

inline constexpr std::uint32_t kBucketStep = 24;
inline constexpr std::uint32_t kMinBucket = 96;
inline constexpr std::uint32_t kMaxBucket = 4096;
inline constexpr std::size_t kBitmapBudgetBytes = std::size_t(192) << 20;

// A requested width in pixels rounded down to a multiple of 24, then kept
// within 96..4096.
std::uint32_t width_bucket(std::uint64_t width);

struct BitmapKey {
    std::uint32_t page = 0;    // 0-based position in the shown page order
    std::uint32_t bucket = 0;  // width bucket
    auto operator<=>(const BitmapKey&) const = default;
};

struct PageBitmap {
    kesa_ui::PreparedImage image;
    std::uint64_t last_used = 0;  // frame number
    std::uint64_t generation = 0;  // names this picture in layer stamps
};

class PageCache {
public:
    explicit PageCache(std::size_t budget_bytes = kBitmapBudgetBytes) : m_budget(budget_bytes) {}

    // The bitmap for exactly this key, marked as used in `frame`.
    const PageBitmap* use(BitmapKey key, std::uint64_t frame);
    // The page's bitmap nearest to `bucket` (the largest smaller one, else the
    // smallest larger one), shown while the exact one is being rendered.
    const PageBitmap* use_nearest(BitmapKey key, std::uint64_t frame);
    // The same bitmap, without marking it used.
    const PageBitmap* nearest(BitmapKey key) const;
    bool contains(BitmapKey key) const { return m_bitmaps.contains(key); }

    bool in_flight(BitmapKey key) const { return m_in_flight.contains(key); }
    void mark_in_flight(BitmapKey key) { m_in_flight.insert(key); }
    void clear_in_flight(BitmapKey key) { m_in_flight.erase(key); }
    // A render that ended without a picture is not asked for again until the
    // cache is cleared; asking every frame would only fail every frame.
    bool failed(BitmapKey key) const { return m_failed.contains(key); }
    void mark_failed(BitmapKey key) {
        m_in_flight.erase(key);
        m_failed.insert(key);
    }

    // Stores an arrived picture; an empty one counts as a failed render.
    void store(BitmapKey key, const engine::SharedPicture& picture, std::uint64_t frame);
    // Drops the least recently used bitmaps not used in `frame` until the
    // cache is within its budget.
    void evict(std::uint64_t frame);
    std::size_t byte_size() const { return m_bytes; }
    std::size_t bitmap_count() const { return m_bitmaps.size(); }

    // Page text, by 1-based page number.
    const engine::TextLayer* text(std::uint32_t page) const;
    void store_text(std::uint32_t page, engine::SharedTextLayer layer);
    // The worker answered for the page (with text or a failure): ask no more.
    bool text_done(std::uint32_t page) const { return m_text_done.contains(page); }
    void mark_text_done(std::uint32_t page) { m_text_done.insert(page); }
    bool text_requested(std::uint32_t page) const { return m_text_requested.contains(page); }
    void mark_text_requested(std::uint32_t page) { m_text_requested.insert(page); }
    void forget_text_request(std::uint32_t page) { m_text_requested.erase(page); }

    // Forgets everything: bitmaps, renders in flight and text.
    void clear();

private:
    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::map<BitmapKey, PageBitmap> m_bitmaps;
    std::set<BitmapKey> m_in_flight;
    std::set<BitmapKey> m_failed;
    std::map<std::uint32_t, engine::SharedTextLayer> m_texts;
    std::set<std::uint32_t> m_text_done;
    std::set<std::uint32_t> m_text_requested;
};

}  // namespace pdf_viewer::ui
