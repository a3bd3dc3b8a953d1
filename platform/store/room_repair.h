#pragma once
// Repairing a damaged room file. A room whose header is intact but some of
// whose pages were overwritten (a failing disk, a bad copy) opens, then fails
// on later reads. At open the tables that hold the review are checked; when
// they are damaged, every row that can still be read is copied into a new
// room file, the damaged file is kept aside under a dated name, and the new
// file takes the room's place.
// Thread: the opener's, before the room is opened.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace persist {

struct RepairReport {
    std::filesystem::path kept_as;   // the damaged file, moved aside
    std::int64_t rows_recovered = 0; // change rows copied into the new room
    std::int64_t damaged_spans = 0;  // runs of rows that could not be read
};

// The sentence the window shows once after a repair.
std::string repair_notice(const RepairReport& report);

// Checks the review tables of the room file at `path` (not the blob table,
// whose large rows would make every open slow). Answers nothing when the file
// is missing, sound, or not a room at all (opening reports those). Fails only
// when the file is damaged and could not be repaired; it is then left as it was.
base::Result<std::optional<RepairReport>> repair_if_damaged(const std::filesystem::path& path);

}  // namespace persist
