#pragma once
// The review as the viewer draws and hit-tests it: the projections of the
// shared document, re-read only when its heads moved, with each page's
// annotations and signatures listed for quick per-page drawing.
// Thread: UI thread only.

#include <span>
#include <string_view>
#include <vector>

#include "document/projections.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::ui {

class ReviewView {
public:
    // Re-reads the projections when the document's heads differ from the
    // last read; returns whether it did.
    bool refresh(crdt::Document& doc);
    // Forgets the last read, so the next refresh reads again.
    void invalidate() { m_heads.clear(); m_read = false; }

    const document::Projections& items() const { return m_items; }
    // Moves on every re-read, so drawings of the review can tell they are stale.
    std::uint64_t version() const { return m_version; }
    std::span<const document::Annotation* const> annotations_on(std::uint64_t page) const;
    std::span<const document::Signature* const> signatures_on(std::uint64_t page) const;
    const document::Annotation* find_annotation(std::string_view id) const;
    const document::Signature* find_signature(std::string_view id) const;
    // The thread anchored on a note annotation, if any.
    const document::Comment* thread_of(std::string_view annotation_id) const;

private:
    void index_pages();

    document::Projections m_items;
    std::vector<std::vector<const document::Annotation*>> m_annotations_by_page;  // [page - 1]
    std::vector<std::vector<const document::Signature*>> m_signatures_by_page;
    std::vector<crdt::ChangeHash> m_heads;
    bool m_read = false;
    std::uint64_t m_version = 0;
};

}  // namespace pdf_viewer::ui
