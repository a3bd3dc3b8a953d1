#pragma once
// The review document of one record as text, for `pdf-viewer-room dump`.
// Thread: the caller's.

#include <string>

#include "platform/base/result.h"
#include "platform/store/room_backend.h"

namespace pdf_viewer::tools {

// The review as one JSON object: page plan, annotations, comments and
// signatures, as the application reads them. Fails when the record has no log or the
// log does not decode.
base::Result<std::string> dump_review(persist::RoomBackend& room, const record::RecordId& id);

}  // namespace pdf_viewer::tools
