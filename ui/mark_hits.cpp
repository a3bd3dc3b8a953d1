/*
 * Tests a point in page units against a page's annotation or signature list by linear scans. Each
 * helper skips annotations whose geometry is of another variant, so ink geometry never matches.
 * The note and highlight scans differ in which match wins, and annotation_at layers them, notes
 * before highlights.
 */
#include "ui/mark_hits.h"

#include <cmath>

namespace pdf_viewer::ui {
namespace {

using document::Annotation;

// A square reach, inclusive on both axes: at 24, a point 24 right and 24 down of the anchor still
// counts.
bool note_in_reach(const Annotation& a, kesa_ui::Point p) {
    const auto* note = std::get_if<document::NoteGeom>(&a.geom);
    return note && std::abs(p.x - note->x) <= kNoteReach && std::abs(p.y - note->y) <= kNoteReach;
}

bool highlight_contains(const Annotation& a, kesa_ui::Point p) {
    const auto* h = std::get_if<document::HighlightGeom>(&a.geom);
    return h && p.x >= h->x && p.x <= h->x + h->w && p.y >= h->y && p.y <= h->y + h->h;
}

}  // namespace

// The scan keeps going after a match, so the last note in list order wins.
const Annotation* note_at(std::span<const Annotation* const> page, kesa_ui::Point p) {
    const Annotation* found = nullptr;
    for (const Annotation* a : page)
        if (note_in_reach(*a, p)) found = a;
    return found;
}

const Annotation* highlight_at(std::span<const Annotation* const> page, kesa_ui::Point p) {
    for (const Annotation* a : page)
        if (highlight_contains(*a, p)) return a;
    return nullptr;
}

const Annotation* annotation_at(std::span<const Annotation* const> page, kesa_ui::Point p) {
    if (const Annotation* note = note_at(page, p)) return note;
    return highlight_at(page, p);
}

// Unlike annotation_at, a highlight earlier in the list beats a note later in it.
const Annotation* first_annotation_hit(std::span<const Annotation* const> page, kesa_ui::Point p) {
    for (const Annotation* a : page)
        if (note_in_reach(*a, p) || highlight_contains(*a, p)) return a;
    return nullptr;
}

const document::Signature* signature_at(std::span<const document::Signature* const> page, kesa_ui::Point p) {
    // Edges are inclusive; the first signature in list order wins.
    for (const document::Signature* s : page)
        if (p.x >= s->x && p.x <= s->x + s->w && p.y >= s->y && p.y <= s->y + s->h) return s;
    return nullptr;
}

}  // namespace pdf_viewer::ui
