// Records kept between reads of a list of maps must always equal a fresh read,
// while decoding only the maps that changed.

#include "platform/crdt/list_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/crdt/test_support.h"

namespace {

using crdt::Document;
using crdt::ListRecords;
using crdt::ListView;
using crdt::MapView;
using crdt::ObjId;
using crdt_test::actor;
using crdt_test::expect_obj;

// Holds a view of the document's text, so a record kept past its map's
// change would read freed or rewritten memory.
struct Item {
    // The view points into the scalar text that the document holds, and `operator==` compares
    // characters, so a view kept past a rewrite shows up as a mismatch against a fresh read.
    std::string_view name;
    // -1 marks a missing or non-integer "n"; the values these tests put never include it, so a
    // deleted key always decodes differently from a stored one.
    std::int64_t n = -1;
    bool operator==(const Item&) const = default;
};

// Reads only "name" and "n", and only when each holds the expected alternative. An absent key or
// one of another type leaves that field at its default.
Item decode(const MapView& map) {
    Item item;
    if (const crdt::Scalar* s = map.scalar("name"); s && std::holds_alternative<std::string>(*s))
        item.name = std::get<std::string>(*s);
    if (const crdt::Scalar* s = map.scalar("n"); s && std::holds_alternative<std::int64_t>(*s))
        item.n = std::get<std::int64_t>(*s);
    return item;
}

// Decodes every element on every call with no kept state, so it is the reference that each kept
// read is compared with.
std::vector<Item> fresh_read(const ListView& list) {
    std::vector<Item> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(decode(list.map(i)));
    return out;
}

// When `decodes` is given, it counts how many times refresh calls the decoder. The records are
// copied into a vector so that gtest can compare them with a fresh read and print them.
std::vector<Item> kept_read(ListRecords<Item>& kept, const ListView& list, int* decodes = nullptr) {
    auto counting = [&](const MapView& map) {
        if (decodes) ++*decodes;
        return decode(map);
    };
    // refresh calls `counting` only for the elements it cannot reuse a record for, so the counter
    // measures what this refresh decoded again.
    auto records = kept.refresh(list, counting);
    return std::vector<Item>(records.begin(), records.end());
}

// Every test keeps its list under the root key "items"; `expect_obj` unwraps the created object's
// id.
ObjId make_list(Document& doc) { return expect_obj(doc.put_object(crdt::kRoot, "items", crdt::ObjKind::List)); }

// The map is new, so the next refresh has to decode it once. A failed ASSERT here returns only
// from this helper.
void insert_item(Document& doc, ObjId list, std::size_t at, std::string name, std::int64_t n) {
    ObjId map = expect_obj(doc.insert_object(list, at, crdt::ObjKind::Map));
    ASSERT_TRUE(doc.put(map, "name", std::move(name)).has_value());
    ASSERT_TRUE(doc.put(map, "n", n).has_value());
}

// Returns a default ObjId when no element exists at `i` or the element is a scalar rather than an
// object reference.
ObjId map_at(const Document& doc, ObjId list, std::size_t i) {
    auto v = doc.get(list, i);
    return v && std::holds_alternative<crdt::ObjRef>(*v) ? std::get<crdt::ObjRef>(*v).id : ObjId{};
}

TEST(CrdtListRecords, DecodesOnlyTheMapsThatAreNewOrChanged) {
    Document doc(actor(1));
    ObjId list = make_list(doc);
    // Maps 0..99 sit at indices 0..99. The string inserted next at 50 shifts maps 50..99 up by
    // one, giving 101 elements.
    for (int i = 0; i < 100; ++i) insert_item(doc, list, i, "item " + std::to_string(i), i);
    // This non-map element is counted among the 101 decodes of the first read, so each element
    // passes through the decoder once, not only the maps.
    doc.insert(list, 50, std::string("not a map")).value();
    ListRecords<Item> kept;

    // `decodes` is the number of decoder calls expected from the refresh that follows `edit`.
    struct Step {
        const char* what;
        std::function<void()> edit;
        int decodes;
    };
    // Puts count as changes even when they store the value a key already had. Deleting elements,
    // clearing the list and editing a nested list decode nothing, while each new map decodes once.
    const std::vector<Step> steps = {
        {"first read", [] {}, 101},
        {"nothing changed", [] {}, 0},
        {"one key put", [&] { ASSERT_TRUE(doc.put(map_at(doc, list, 10), "n", std::int64_t{-5}).has_value()); }, 1},
        {"a key put to the value it had",
         [&] { ASSERT_TRUE(doc.put(map_at(doc, list, 10), "n", std::int64_t{-5}).has_value()); }, 1},
        {"one key deleted", [&] { ASSERT_TRUE(doc.delete_key(map_at(doc, list, 20), "name").has_value()); }, 1},
        {"a map inserted in the middle", [&] { insert_item(doc, list, 30, "new", 1000); }, 1},
        {"a map deleted", [&] { ASSERT_TRUE(doc.delete_at(list, 70).has_value()); }, 0},
        {"a map moved ahead", [&] {
             // Delete plus insert makes a new map, so "moved" decodes once as a new element, and
             // the deleted one costs nothing.
             ASSERT_TRUE(doc.delete_at(list, 5).has_value());
             insert_item(doc, list, 8, "moved", 5);
         }, 1},
        {"a nested list under a map changed", [&] {
             // Adding the "tags" key changes map 40 itself.
             ObjId inner = expect_obj(doc.put_object(map_at(doc, list, 40), "tags", crdt::ObjKind::List));
             doc.commit();
             // This uncounted refresh absorbs the decode of map 40 caused by the new key, so the
             // counted refresh after this edit sees only the insert into the nested list.
             ASSERT_TRUE(kept_read(kept, doc.list_view(list)) == fresh_read(doc.list_view(list)));
             doc.insert(inner, 0, std::string("tag")).value();
         }, 0},
        {"the list cleared", [&] {
             while (doc.length(list) > 0) ASSERT_TRUE(doc.delete_at(list, 0).has_value());
         }, 0},
    };
    // Every step shares `doc` and `kept`, so each expected count is relative to the records that
    // the previous step left behind.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The edit runs before the reads, so both reads see the same state.
        step.edit();
        int decodes = 0;
        // Correctness is checked before the count, so a wrong count is never mistaken for wrong
        // content.
        EXPECT_EQ(kept_read(kept, doc.list_view(list), &decodes), fresh_read(doc.list_view(list)));
        EXPECT_EQ(decodes, step.decodes);
    }
}

// Random local edits and merges of a concurrent replica's edits.
TEST(CrdtListRecords, KeptRecordsEqualAFreshReadThroughRandomEditsAndMerges) {
    // 20 fixed seeds make every run repeat the same edits.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        Document a(actor(1));
        ObjId list = make_list(a);
        for (int i = 0; i < 30; ++i) insert_item(a, list, i, "seed " + std::to_string(i), i);
        // b starts from a's saved bytes, so both replicas hold the same 30 maps but write as
        // different actors.
        Document b = std::move(*Document::load(a.save(), actor(2)));
        ListRecords<Item> kept;
        auto edit = [&](Document& doc) {
            // The list is looked up in the document being edited instead of reusing `list`, which
            // came from a.
            const ObjId items = crdt_test::obj_at(doc, crdt::kRoot, "items");
            const std::size_t len = doc.length(items);
            // `at` is only used when the list has elements; an empty list always takes case 0.
            const std::size_t at = len ? rng() % len : 0;
            // Names longer than a short string's inline buffer and shorter
            // ones, so that both heap and inline texts are rewritten.
            std::string name =
                (rng() % 2 ? "a long name that lives on the heap " : "short ") + std::to_string(rng() % 1000);
            // An empty list forces an insert, since every other case needs an existing element;
            // with len 0 the map goes to index 0.
            switch (len ? rng() % 5 : 0) {
                // The insert index ranges over 0..len, so appending at the end is also exercised.
                case 0: insert_item(doc, items, len ? rng() % (len + 1) : 0, name, rng() % 100); break;
                case 1: ASSERT_TRUE(doc.delete_at(items, at).has_value()); break;
                case 2: ASSERT_TRUE(doc.put(map_at(doc, items, at), "name", name).has_value()); break;
                case 3: ASSERT_TRUE(doc.put(map_at(doc, items, at), "n", std::int64_t(rng() % 100)).has_value()); break;
                // Deleting "n" makes the map decode with n == -1.
                case 4: ASSERT_TRUE(doc.delete_key(map_at(doc, items, at), "n").has_value()); break;
            }
        };
        // Each step runs 1 to 4 edits on each replica and merges roughly one step in three, so a's
        // records often meet a batch of b's edits at once.
        for (int step = 0; step < 200; ++step) {
            for (int k = rng() % 4; k >= 0; --k) edit(a);
            for (int k = rng() % 4; k >= 0; --k) edit(b);
            if (rng() % 3 == 0) crdt_test::sync_both(a, b);
            // Only a is read, and `kept` lives across all 200 steps, so edits made by b reach the
            // records only through merges.
            ASSERT_EQ(kept_read(kept, a.list_view(list)), fresh_read(a.list_view(list))) << "step " << step;
        }
    }
}

// The records must not be matched to equal content in a different document.
TEST(CrdtListRecords, AnotherDocumentWithTheSameContentIsReadAnew) {
    ListRecords<Item> kept;
    auto first = std::make_unique<Document>(actor(1));
    ObjId list = make_list(*first);
    for (int i = 0; i < 20; ++i) insert_item(*first, list, i, "first document's item " + std::to_string(i), i);
    crdt::Bytes saved = first->save();
    // This call only fills `kept` from the first document; its result is not needed.
    kept_read(kept, first->list_view(list));

    // A copy loaded from the same bytes holds equal maps that are not the
    // same maps; the first document's memory may even be reused for them.
    first.reset();
    Document second = std::move(*Document::load(saved, actor(2)));
    list = crdt_test::obj_at(second, crdt::kRoot, "items");
    int decodes = 0;
    EXPECT_EQ(kept_read(kept, second.list_view(list), &decodes), fresh_read(second.list_view(list)));
    // All 20 maps are decoded again, so none of the records kept from the first document were
    // reused.
    EXPECT_EQ(decodes, 20);
}

}  // namespace
