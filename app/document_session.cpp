/*
 * Keeps each page's text lines, derived from its text layer, beside the page cache, and drops both
 * together with the block layouts.
 */
#include "app/document_session.h"

namespace pdf_viewer::app {

const std::vector<ui::TextLine>* DocumentSession::text_lines(std::uint32_t page) const {
    // Gives null while the page's text has not arrived.
    auto it = lines.find(page);
    return it == lines.end() ? nullptr : &it->second;
}

void DocumentSession::store_text(std::uint32_t page, engine::SharedTextLayer layer) {
    // Only a non-null layer replaces the page's lines, but the cache receives the layer either
    // way.
    if (layer) lines[page] = ui::text_lines(*layer);
    cache.store_text(page, std::move(layer));
}

void DocumentSession::clear_page_caches() {
    cache.clear();
    block_layouts.clear();
    // A fresh generation means stamps that named the dropped layouts no longer match the new ones.
    block_layout_generation = kesa_ui::next_generation();
    lines.clear();
}

}  // namespace pdf_viewer::app
