/*
 * Writes an engine Picture to disk as an RGBA PNG through libpng's simplified write API.
 */
#include "tools/info/png_file.h"

#include <png.h>

namespace pdf_viewer::tools {

base::Status write_png(const std::filesystem::path& path, const engine::Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng derive it from the width and format. On failure, image.message
    // holds libpng's explanation.
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr))
        return base::fail(base::ErrorKind::Io, "writing {}: {}", path.string(), image.message);
    return {};
}

}  // namespace pdf_viewer::tools
