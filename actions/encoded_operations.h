#pragma once
// The operations the published actions encode: view operations under
// "pdf_viewer.operation" (a variant without fields is the string of its
// name, one with fields an object holding one member named after it) and
// typed review actions under "pdf_viewer.action" (their codec's JSON).
// Thread: any; pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/review_action.h"
#include "platform/actions/operation.h"

namespace pdf_viewer::actions {

inline constexpr std::string_view kViewOperationType = "pdf_viewer.operation";

// A view operation without fields: "NextPage", "ZoomIn", "FitPage" ...
kesa_actions::Operation view_operation(std::string_view name);
kesa_actions::Operation go_to_page_operation(std::uint64_t page);
struct SearchResultTarget {
    std::string query;
    bool whole_word = false;
    bool case_sensitive = false;
    std::uint64_t index = 0;  // 0-based position in the result list
    std::uint64_t page = 1;   // 1-based page of that hit
};
kesa_actions::Operation go_to_search_result_operation(const SearchResultTarget& target);
// "Open" or "SaveAs"; without a path the application asks with a picker.
kesa_actions::Operation file_operation(std::string_view name, const std::optional<std::string>& path);

kesa_actions::Operation typed_operation(const document::PdfViewerAction& action);

}  // namespace pdf_viewer::actions
