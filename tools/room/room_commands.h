#pragma once
// The commands of `pdf-viewer-room`. Each writes its result to `out` and
// returns an error for the caller to print.
// Thread: main only.

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/base/result.h"
#include "platform/store/room_backend.h"

namespace pdf_viewer::tools {

base::Status list_records(persist::RoomBackend& room, std::FILE* out);
base::Status print_dump(persist::RoomBackend& room, const std::filesystem::path& pdf, std::FILE* out);
base::Status print_heads(persist::RoomBackend& room, const std::filesystem::path& pdf, std::FILE* out);
// Compacts the review of `pdf`, or every record when none is given.
base::Status compact(persist::RoomBackend& room, const std::optional<std::filesystem::path>& pdf, std::FILE* out);

}  // namespace pdf_viewer::tools
