/*
 * Builds the operations that published actions carry. View operations are a JSON payload wrapped
 * under the view operation type. Typed review actions are the review codec's JSON under the typed
 * action type.
 */
#include "actions/encoded_operations.h"

#include "actions/typed_action_receiver.h"
#include "document/action_codec.h"

namespace pdf_viewer::actions {
namespace {

using Json = nlohmann::ordered_json;

kesa_actions::Operation view(Json payload) { return {std::string(kViewOperationType), std::move(payload)}; }

}  // namespace

// Json(name) is a JSON string, so a fieldless operation encodes as, for example, "NextPage".
kesa_actions::Operation view_operation(std::string_view name) { return view(Json(name)); }

kesa_actions::Operation go_to_page_operation(std::uint64_t page) {
    return view(Json{{"GoToPage", Json{{"page", page}}}});
}

kesa_actions::Operation go_to_search_result_operation(const SearchResultTarget& t) {
    return view(Json{{"GoToSearchResult", Json{{"query", t.query},
                                               {"whole_word", t.whole_word},
                                               {"case_sensitive", t.case_sensitive},
                                               {"index", t.index},
                                               {"page", t.page}}}});
}

kesa_actions::Operation file_operation(std::string_view name, const std::optional<std::string>& path) {
    // An absent path is written as JSON null rather than omitted, for example
    // {"Open":{"path":null}}.
    return view(Json{{name, Json{{"path", path ? Json(*path) : Json()}}}});
}

kesa_actions::Operation typed_operation(const document::PdfViewerAction& action) {
    return {std::string(kTypedActionType), document::encode_action(action)};
}

}  // namespace pdf_viewer::actions
