#pragma once
// The JSON form of typed review actions and their records. This encoding is
// an external format (it travels through the action framework and its
// reports), so every name and the field order are fixed.
//
// Encoding: an action is an object with one member named after the variant,
// holding an object of the fields in declaration order; absent optionals are
// written as null, except fields appended after the first release (the
// dates of CreateNote and AddReply), which are left out when absent, so an
// action without them reads as it always did. AnnoGeom has the same shape.
// Records are plain objects.
// Decoding additionally accepts fields in any order, missing optionals, and
// the array form (all fields in order; appended fields may be missing from
// its end). Unknown members are ignored; repeated fields, unknown variants
// and nesting deeper than 128 levels are errors.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "document/review_action.h"
#include "platform/base/result.h"

namespace pdf_viewer::document {

// Encoding never fails. Non-finite floats become null (the JSON library's rule).
nlohmann::ordered_json encode_action(const PdfViewerAction& action);
nlohmann::ordered_json encode_anno_geom(const AnnoGeom& geom);
nlohmann::ordered_json encode_page_plan_entry(const PagePlanEntry& entry);
nlohmann::ordered_json encode_imported_page(const ImportedPage& page);

// Compact JSON text of encode_action.
std::string encode_action_text(const PdfViewerAction& action);

// Decoding. Errors carry the decoder's message, e.g. "missing field `id`",
// "duplicate field `id`", "unknown variant `X`, expected one of ...",
// "invalid length 2, expected struct PagePlanEntry with 3 elements", or the
// JSON reader's syntax message. Nothing is partially decoded.
base::Result<PdfViewerAction> decode_action(std::string_view text);
base::Result<PdfViewerAction> decode_action_value(const nlohmann::json& value);
base::Result<AnnoGeom> decode_anno_geom(std::string_view text);
base::Result<PagePlanEntry> decode_page_plan_entry(std::string_view text);
base::Result<ImportedPage> decode_imported_page(std::string_view text);

}  // namespace pdf_viewer::document
