#pragma once
// Rebuilding a raster document's displayed page order from the shared page
// plan. Thread: worker only.

#include <optional>
#include <vector>

#include "document/page_plan_entry.h"
#include "engine/blob_access.h"
#include "engine/raster_document.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// One slot per entry: a plain entry shows page `source_page` of the opened
// file; an imported entry shows a page of the source with its content hash,
// loaded from the blob store (and verified) the first time it is needed. An
// imported page whose bytes are missing, fail verification or do not parse
// as a PDF leaves its slot absent until a later plan; an image that does not
// decode (over the pixel cap, damaged) is an unreadable page. Fails, leaving the slots as they
// were, with "the shared page plan needs source bytes unavailable on this
// device" when a plain entry names a page the opened file does not have.
// Returns each new slot's page (nullopt for an absent slot).
base::Result<std::vector<std::optional<ListedPage>>> apply_page_plan(
    RasterDocument& document, const std::vector<document::PagePlanEntry>& entries,
    const BlobAccess& blobs);

// The slots `entries` describe, by the same rules, leaving the document's
// own slots as they are (imported sources it loads are kept). Errors: those
// of apply_page_plan.
base::Result<std::vector<std::optional<SlotTarget>>> resolve_page_plan(
    RasterDocument& document, const std::vector<document::PagePlanEntry>& entries,
    const BlobAccess& blobs);

}  // namespace pdf_viewer::engine
