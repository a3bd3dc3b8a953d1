#pragma once
// Reading a whole file with a hard size limit. Thread: any.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/result.h"

namespace pdf_viewer::engine {

inline constexpr std::uint64_t kOpenLimitBytes = 134'217'728;  // 128 MiB

// The file's bytes. Errors: "reading {path}" when the file cannot be
// inspected, opened or read; "file is {size} MiB; PDF Viewer opens files up to
// {limit} MiB" when it is too large; "file grew beyond the {limit} MiB PDF
// Viewer open limit" when it grew past the limit while being read. Sizes are
// whole MiB, rounded down.
base::Result<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path,
                                                     std::uint64_t limit);

}  // namespace pdf_viewer::engine
