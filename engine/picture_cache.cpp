/*
 * Keeps pictures in a map keyed by PictureKey. Each entry holds its position in the recency list,
 * so a lookup or a move to the front needs no search. m_total tracks the bytes of all entries
 * against the budget.
 */
#include "engine/picture_cache.h"

namespace pdf_viewer::engine {

SharedPicture PictureCache::find(const PictureKey& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    // splice moves the node in place and keeps the stored iterator valid.
    m_recency.splice(m_recency.begin(), m_recency, it->second.recency);
    return it->second.picture;
}

void PictureCache::insert(const PictureKey& key, SharedPicture picture) {
    if (!picture) return;
    // The product is taken in 64 bits so two large 32-bit sides cannot overflow.
    if (static_cast<std::uint64_t>(picture->width) * picture->height > kMaxCachedPixels) return;
    if (auto existing = m_entries.find(key); existing != m_entries.end()) {
        m_total -= existing->second.bytes;
        m_recency.erase(existing->second.recency);
        m_entries.erase(existing);
    }
    std::size_t bytes = picture->rgba.size();
    // The loop stops when the list is empty, so a picture larger than the whole budget still goes
    // in alone.
    while (!m_recency.empty() && m_total + bytes > m_budget) {
        auto oldest = m_entries.find(m_recency.back());
        m_total -= oldest->second.bytes;
        m_entries.erase(oldest);
        m_recency.pop_back();
    }
    m_recency.push_front(key);
    m_entries.emplace(key, Entry{std::move(picture), bytes, m_recency.begin()});
    m_total += bytes;
}

}  // namespace pdf_viewer::engine
