#pragma once
// What a save draws into the pages it copies: the review's annotations,
// comments (with their replies, in thread order) and signatures, as the
// document projections give them. Page numbers are 1-based positions in the
// shared page plan the worker's document is composed from; geometry is in
// points from the page's top-left corner, y down. Built on the UI thread,
// shared read-only with the worker through the save ticket.

#include "document/projections.h"

namespace pdf_viewer::engine {

struct SaveContent {
    std::vector<document::Annotation> annotations;
    std::vector<document::Comment> comments;
    std::vector<document::Signature> signatures;
};

inline SaveContent save_content_from(const document::Projections& projections) {
    return {projections.annotations, projections.comments, projections.signatures};
}

}  // namespace pdf_viewer::engine
