#pragma once
// Which review mark lies under a point of a page (page units): notes are
// caught within a reach of their anchor, highlights by their rectangle,
// signatures by theirs; ink strokes are never caught.
// Thread: any; pure functions.

#include <optional>
#include <span>

#include "document/projections.h"
#include "platform/ui/geometry.h"

namespace pdf_viewer::ui {

inline constexpr double kNoteReach = 24;  // page units, on each axis, from the anchor

// A note whose anchor is within reach of `p`: the last such in list order.
const document::Annotation* note_at(std::span<const document::Annotation* const> page, kesa_ui::Point p);
// The first highlight containing `p`.
const document::Annotation* highlight_at(std::span<const document::Annotation* const> page, kesa_ui::Point p);
// A click's choice: a note in reach, else a highlight under the point.
const document::Annotation* annotation_at(std::span<const document::Annotation* const> page, kesa_ui::Point p);
// The first annotation a right-click reaches: a note in reach or a highlight
// containing the point, in list order.
const document::Annotation* first_annotation_hit(std::span<const document::Annotation* const> page,
                                                 kesa_ui::Point p);
// The first signature whose rectangle contains `p`.
const document::Signature* signature_at(std::span<const document::Signature* const> page, kesa_ui::Point p);

}  // namespace pdf_viewer::ui
