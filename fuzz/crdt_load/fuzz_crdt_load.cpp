// libFuzzer target: Document::load on arbitrary bytes must fail cleanly or
// give a document that reads, saves and loads again to the same view.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/crdt/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same bytes as one change in its exchange form.
    {
        crdt::Document doc(crdt::Bytes(16, 8));
        std::vector<crdt::Bytes> changes{crdt::Bytes(data, data + size)};
        if (doc.apply_changes(changes)) (void)doc.to_json();
    }
    auto loaded = crdt::Document::load(std::span<const std::uint8_t>(data, size), crdt::Bytes(16, 7));
    if (!loaded) return 0;
    crdt::Document& doc = *loaded;
    std::string json = doc.to_json();
    for (const std::string& key : doc.keys(crdt::kRoot)) {
        auto v = doc.get(crdt::kRoot, key);
        if (v && std::holds_alternative<crdt::ObjRef>(*v)) {
            crdt::ObjId id = std::get<crdt::ObjRef>(*v).id;
            (void)doc.length(id);
            (void)doc.get(id, 0);
            (void)doc.keys(id);
            (void)doc.object_id_text(id);
        }
    }
    auto heads = doc.get_heads();
    auto again = crdt::Document::load(doc.save());
    if (!again || again->to_json() != json || again->get_heads() != heads) std::abort();
    return 0;
}
