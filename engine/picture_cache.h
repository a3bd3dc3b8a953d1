#pragma once
// Least-recently-used cache of page pictures of one raster document, bounded
// by bytes. Thread: worker only.

#include <cstdint>
#include <list>
#include <map>
#include <tuple>

#include "engine/picture.h"

namespace pdf_viewer::engine {

struct PictureKey {
    std::uint32_t source = 0;
    std::uint32_t page = 0;   // 0-based page within the source
    std::uint32_t width = 0;  // pixels, already normalised

    auto operator<=>(const PictureKey&) const = default;
};

class PictureCache {
public:
    static constexpr std::size_t kDefaultBudgetBytes = 201'326'592;  // 192 MiB
    static constexpr std::uint64_t kMaxCachedPixels = 50'331'648;

    explicit PictureCache(std::size_t budget_bytes = kDefaultBudgetBytes) : m_budget(budget_bytes) {}

    // The cached picture, marked most recently used; nullptr when absent.
    SharedPicture find(const PictureKey& key);

    // Inserts as most recently used after evicting the least recently used
    // entries until it fits. Pictures above kMaxCachedPixels are not kept.
    void insert(const PictureKey& key, SharedPicture picture);

    std::size_t total_bytes() const { return m_total; }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        SharedPicture picture;
        std::size_t bytes = 0;
        std::list<PictureKey>::iterator recency;
    };

    std::size_t m_budget;
    std::size_t m_total = 0;
    std::map<PictureKey, Entry> m_entries;
    std::list<PictureKey> m_recency;  // front: most recently used
};

}  // namespace pdf_viewer::engine
