#pragma once

#include <filesystem>

#include "engine/picture.h"
#include "platform/base/result.h"

namespace pdf_viewer::tools {

// Writes an RGBA picture as a PNG file.
base::Status write_png(const std::filesystem::path& path, const engine::Picture& picture);

}  // namespace pdf_viewer::tools
