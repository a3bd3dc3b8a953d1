#pragma once
// The text addresses of the viewer's resources, as the action surface and
// the search catalog name them: "pdf.document:{doc}", "pdf.page:{doc}:{entry}",
// "pdf.search-result:{doc}:{key}:{index}:{page}" and the others below. Parts
// that come from data (ids, titles, search keys) are escaped so that a ':'
// inside them never reads as a separator: '%' and ':' and control characters
// become %XX.
// Thread: any; pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf_viewer::actions {

inline constexpr std::string_view kSampleDocumentId = "sample";
inline constexpr std::string_view kPlainDocumentId = "document";

// The document identifier: the review record's identity when there is one,
// else "sample" for the built-in sample and "document" otherwise.
std::string document_id(const std::optional<std::string>& record_id, bool sample);

// One address part, escaped.
std::string encode_address_part(std::string_view part);

std::string document_address(std::string_view doc);
std::string page_address(std::string_view doc, std::string_view entry_id);
std::string outline_address(std::string_view doc, std::size_t position);
std::string search_address(std::string_view doc);
// `key` is the normalised search text; `index` is 0-based, `page` 1-based.
std::string search_result_address(std::string_view doc, std::string_view key, std::size_t index, std::uint64_t page);
std::string annotation_address(std::string_view id);
std::string comment_address(std::string_view id);
std::string reply_address(std::string_view comment_id, std::string_view reply_id);
std::string signature_address(std::string_view id);

}  // namespace pdf_viewer::actions
