#include "document/genesis.h"

#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

constexpr std::size_t kActorBytes = 16;

std::vector<crdt::Change> build_genesis() {
    crdt::Document doc(crdt::Bytes(kActorBytes, 0));
    for (auto root_key : {kPagePlanKey, kAnnotationsKey, kCommentsKey, kSignaturesKey})
        (void)doc.put_object(crdt::kRoot, root_key, crdt::ObjKind::List);
    // The tombstones are a map: a first delete that had to create it would
    // replace a collaborator's map made at the same moment, and the pages
    // that collaborator deleted would come back.
    for (auto root_key : {kTombstonesKey, kMetaKey}) (void)doc.put_object(crdt::kRoot, root_key, crdt::ObjKind::Map);
    doc.commit();
    auto history = doc.history();
    return {history.begin(), history.end()};
}

}  // namespace

const std::vector<crdt::Change>& review_genesis() {
    static const std::vector<crdt::Change> genesis = build_genesis();
    return genesis;
}

}  // namespace pdf_viewer::document
