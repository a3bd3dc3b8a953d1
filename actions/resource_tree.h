#pragma once
// The viewer's published resources: the document with, in this order, its
// pages in plan order, its outline entries, the search with its results,
// its annotations (each with its comments, each comment with its replies)
// and its signatures; and the lookup of one resource by its address.
// Thread: the UI thread (the snapshot is the caller's copy).

#include <optional>
#include <string_view>

#include "actions/view_snapshot.h"
#include "platform/actions/resource.h"

namespace pdf_viewer::actions {

// The document resource with its whole tree.
kesa_actions::Resource list_resources(const ViewSnapshot& snapshot);

// The resource at `address`, with its children; none for an address of
// another document, of something that is not there, or of an unknown kind.
std::optional<kesa_actions::Resource> resolve_resource(const ViewSnapshot& snapshot, std::string_view address);

}  // namespace pdf_viewer::actions
