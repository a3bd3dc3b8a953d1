#pragma once
// `pdf-viewer-room export`: the annotated PDF of a file's review, written
// without a window through the same worker, page plan and two-phase save as
// the viewer's "Save annotated PDF".
// Thread: main only.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/base/result.h"
#include "platform/store/blob_store.h"
#include "platform/store/room_backend.h"

namespace pdf_viewer::tools {

// Reads the review of `pdf` from the room, opens `pdf`, composes its page
// plan (imported pages from `blobs`) and saves the flattened copy to `out`,
// replacing it only once the copy is complete. Prints one line to `report`.
// Errors: the room's, the open's, "Saving annotations needs the pdfium
// backend", the page plan's, the save's and the publish's messages.
base::Status export_review(persist::RoomBackend& room, std::shared_ptr<vdoc::blobstore::BlobStore> blobs,
                           const std::filesystem::path& pdf, const std::filesystem::path& out,
                           std::FILE* report);

}  // namespace pdf_viewer::tools
