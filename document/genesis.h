#pragma once
// The change every new review document starts from: one change by a fixed
// all-zero actor that creates the root objects ("meta" and the five lists).
// It is byte-for-byte the same in every process, so when two collaborators
// create a review at the same moment their copies share these objects and
// their first annotations, comments and plan entries merge instead of one
// writer's list replacing the other's.
// Thread: any (built once, then read-only).

#include <vector>

#include "platform/crdt/document.h"

namespace pdf_viewer::document {

const std::vector<crdt::Change>& review_genesis();

}  // namespace pdf_viewer::document
