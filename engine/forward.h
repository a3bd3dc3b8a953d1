#pragma once
// Forward declarations of the engine's types, for headers above the engine
// that only pass them around.

#include <cstdint>
#include <memory>

#include "engine/strong_id.h"

namespace pdf_viewer::engine {

class PdfClient;
class RasterDocument;
struct BlobAccess;
struct DisplayDocument;
struct OpenResult;
struct OutlineEntry;
struct PageSize;
struct Picture;
struct TextLayer;

using SharedPicture = std::shared_ptr<const Picture>;
using SharedTextLayer = std::shared_ptr<const TextLayer>;

}  // namespace pdf_viewer::engine
