#include "document/genesis.h"

#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

constexpr std::size_t kActorBytes = 16;

std::vector<crdt::Change> build_genesis() {
    crdt::Document doc(crdt::Bytes(kActorBytes, 0));
    for (auto root_key : {kPagePlanKey, kTombstonesKey, kAnnotationsKey, kCommentsKey, kSignaturesKey})
        (void)doc.put_object(crdt::kRoot, root_key, crdt::ObjKind::List);
    (void)doc.put_object(crdt::kRoot, kMetaKey, crdt::ObjKind::Map);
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
