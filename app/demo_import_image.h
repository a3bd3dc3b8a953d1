#pragma once
// The picture the "import" scene imports: a small whiteboard photo stand-in
// (sticky notes and a bar chart on a light board), written as a PNG.
// Thread: any.

#include <filesystem>
#include <string_view>

#include "platform/base/result.h"

namespace pdf_viewer::app {

inline constexpr std::string_view kDemoImportFileName = "kesa_pdf_demo_import.png";

// Where the scene writes the picture: the system's temporary directory.
std::filesystem::path demo_import_image_path();

// Draws the picture and writes it to `path`. Errors: "writing the demo
// import image {path}: {reason}".
base::Status write_demo_import_image(const std::filesystem::path& path);

}  // namespace pdf_viewer::app
