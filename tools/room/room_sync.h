#pragma once
// `pdf-viewer-room sync --from ROOM --to ROOM`: copies every record, change
// and blob the destination lacks, between room files and team rooms in any
// direction. Running it again copies nothing new.
// Thread: main only.

#include <cstdio>

#include "platform/base/result.h"
#include "platform/store/room_backend.h"

namespace pdf_viewer::tools {

base::Status copy_room(persist::RoomBackend& from, persist::RoomBackend& to, std::FILE* out);

}  // namespace pdf_viewer::tools
