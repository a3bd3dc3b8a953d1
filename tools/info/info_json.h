#pragma once
// The JSON shapes pdf-viewer-info prints.

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/find_matches.h"
#include "engine/open_result.h"
#include "engine/text_layer.h"

namespace pdf_viewer::tools {

// {"backend", "display_name", "title", "byline", "subject", "page_count",
//  "page_sizes": [[w, h], ...], "unreadable_pages": [1-based page, ...],
//  "outline": [{"title", "page", "depth"}, ...]}
nlohmann::json json_from_open_result(const engine::OpenResult& open);

// {"text", "chars": [{"x", "y", "width", "height", "offset", "codepoint"}, ...]}
nlohmann::json json_from_text_layer(const engine::TextLayer& layer);

// {"count", "matches": [{"page", "start", "end"}, ...]} with 1-based pages.
nlohmann::json json_from_matches(const std::vector<engine::PageMatch>& matches);

}  // namespace pdf_viewer::tools
