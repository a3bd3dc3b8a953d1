/*
 * Derives a text selection's character range and emptiness from its anchor and focus, widening
 * word and line picks to the range their press selected.
 */
#include "ui/selection_state.h"

#include <algorithm>

namespace pdf_viewer::ui {

CharRange TextSelection::range() const {
    CharRange r{std::min(anchor, focus), std::max(anchor, focus)};
    if (granularity != Granularity::Character) {
        r.first = std::min(r.first, anchor_range.first);
        r.last = std::max(r.last, anchor_range.last);
    }
    return r;
}

bool TextSelection::is_empty() const { return granularity == Granularity::Character && anchor == focus; }

}  // namespace pdf_viewer::ui
