#pragma once
// The whole review as one JSON object, for tools and diagnostics:
// {"page_plan":[...],"annotations":[...],"comments":[...],"signatures":[...]}
// with plan entries in their action encoding and the projection records in
// projection order.

#include <nlohmann/json_fwd.hpp>

#include "platform/crdt/document.h"

namespace pdf_viewer::document {

nlohmann::ordered_json dump_review_json(const crdt::Document& doc);

}  // namespace pdf_viewer::document
