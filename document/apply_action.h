#pragma once
// Applies one typed review action to the shared document. This is the only
// place review actions write the document. Application never fails: a
// missing target, a repeated id or invalid data makes the action a no-op
// (apart from creating a missing root list), so replaying, duplicating and
// merging actions is harmless. Thread: the UI thread.

#include "document/review_action.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::document {

void apply_action(crdt::Document& doc, const PdfViewerAction& action);

}  // namespace pdf_viewer::document
