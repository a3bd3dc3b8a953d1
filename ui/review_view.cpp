/*
 * Holds one read of the shared document's projections and re-reads only when the document's heads
 * change. Each re-read bumps the version and rebuilds the per-page pointer lists. Those lists
 * point into m_items, so they must be rebuilt whenever m_items is replaced.
 */
#include "ui/review_view.h"

#include <algorithm>

namespace pdf_viewer::ui {

bool ReviewView::refresh(crdt::Document& doc) {
    auto heads = doc.get_heads();
    // m_read guards the first read, so that matching empty heads (after invalidate, or on a new
    // document) cannot skip it.
    if (m_read && heads == m_heads) return false;
    m_items = document::read_projections(doc);
    m_heads = std::move(heads);
    m_read = true;
    ++m_version;
    // Indexing must follow the assignment of m_items, because the lists hold pointers into it.
    index_pages();
    return true;
}

void ReviewView::index_pages() {
    // The list count is the highest page of any annotation or signature. Items on page 0 are not
    // listed under any page.
    std::uint64_t pages = 0;
    for (const auto& a : m_items.annotations) pages = std::max(pages, a.page);
    for (const auto& s : m_items.signatures) pages = std::max(pages, s.page);
    m_annotations_by_page.assign(pages, {});
    m_signatures_by_page.assign(pages, {});
    for (const auto& a : m_items.annotations)
        if (a.page >= 1) m_annotations_by_page[a.page - 1].push_back(&a);
    for (const auto& s : m_items.signatures)
        if (s.page >= 1) m_signatures_by_page[s.page - 1].push_back(&s);
}

std::span<const document::Annotation* const> ReviewView::annotations_on(std::uint64_t page) const {
    if (page < 1 || page > m_annotations_by_page.size()) return {};
    return m_annotations_by_page[page - 1];
}

std::span<const document::Signature* const> ReviewView::signatures_on(std::uint64_t page) const {
    if (page < 1 || page > m_signatures_by_page.size()) return {};
    return m_signatures_by_page[page - 1];
}

const document::Annotation* ReviewView::find_annotation(std::string_view id) const {
    for (const auto& a : m_items.annotations)
        if (a.id == id) return &a;
    return nullptr;
}

const document::Signature* ReviewView::find_signature(std::string_view id) const {
    for (const auto& s : m_items.signatures)
        if (s.id == id) return &s;
    return nullptr;
}

// Returns the first comment anchored on the annotation; any later ones are not reached.
const document::Comment* ReviewView::thread_of(std::string_view annotation_id) const {
    for (const auto& c : m_items.comments)
        if (c.anno && *c.anno == annotation_id) return &c;
    return nullptr;
}

}  // namespace pdf_viewer::ui
