#pragma once
// Builders of the viewer's resources, one per kind, shared by the tree and
// by resolution. Every builder reads only the snapshot.
// Thread: any; pure functions (the page's "duplicate" draws a fresh id).

#include <cstddef>
#include <string>

#include "actions/view_snapshot.h"
#include "platform/actions/resource.h"

namespace pdf_viewer::actions {

// The document resource with its actions and no children.
kesa_actions::Resource document_resource(const ViewSnapshot& s);
// The page at 0-based plan position `index`.
kesa_actions::Resource page_resource(const ViewSnapshot& s, std::size_t index);
kesa_actions::Resource outline_resource(const ViewSnapshot& s, std::size_t position);
// The search resource with its results as children.
kesa_actions::Resource search_resource(const ViewSnapshot& s);
kesa_actions::Resource search_result_resource(const ViewSnapshot& s, std::size_t index);
// An annotation with its comments (and their replies) as children.
kesa_actions::Resource annotation_resource(const ViewSnapshot& s, const document::Annotation& annotation);
// A comment with its replies as children; a reply through it is by the current author.
kesa_actions::Resource comment_resource(const ViewSnapshot& s, const document::Comment& comment);
kesa_actions::Resource reply_resource(const document::Comment& comment, const document::Reply& reply);
kesa_actions::Resource signature_resource(const document::Signature& signature);

// `text` with white space runs as single spaces, cut to `limit` characters
// with "…" when it was longer.
std::string label_excerpt(std::string_view text, std::size_t limit);

}  // namespace pdf_viewer::actions
