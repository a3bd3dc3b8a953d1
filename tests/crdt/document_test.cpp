// Local reads and writes of one document.
#include "tests/crdt/test_support.h"

using namespace crdt;
using crdt_test::actor;
using crdt_test::expect_obj;

// Covers every scalar kind. keys() and the JSON view list map keys in sorted order, not the order
// they were written. The largest uint64 prints exactly, 2.0 keeps its ".0", and quotes and
// newlines are escaped.
TEST(CrdtDocument, WritesAreReadableAtOnceAndShowInTheJsonView) {
    Document doc(actor(1));
    ASSERT_TRUE(doc.put(kRoot, "title", std::string("Review")).has_value());
    ASSERT_TRUE(doc.put(kRoot, "count", std::int64_t{-3}).has_value());
    ASSERT_TRUE(doc.put(kRoot, "ratio", 0.5).has_value());
    ASSERT_TRUE(doc.put(kRoot, "whole", 2.0).has_value());
    ASSERT_TRUE(doc.put(kRoot, "big", std::uint64_t{18446744073709551615ull}).has_value());
    ASSERT_TRUE(doc.put(kRoot, "done", true).has_value());
    ASSERT_TRUE(doc.put(kRoot, "none", Null{}).has_value());
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    ASSERT_TRUE(doc.insert(list, 0, std::string("b")).has_value());
    // Inserting at 0 goes before "b", giving ["a", "b"]; inserting at index 2, which equals the
    // length, then appends the map.
    ASSERT_TRUE(doc.insert(list, 0, std::string("a")).has_value());
    ObjId item = expect_obj(doc.insert_object(list, 2, ObjKind::Map));
    ASSERT_TRUE(doc.put(item, "note", std::string("say \"hi\"\n")).has_value());

    EXPECT_EQ(doc.get(kRoot, "title"), std::optional<Value>(Scalar(std::string("Review"))));
    EXPECT_EQ(doc.length(list), 3u);
    EXPECT_EQ(doc.get(list, 1), std::optional<Value>(Scalar(std::string("b"))));
    EXPECT_EQ(doc.get(list, 2), std::optional<Value>(ObjRef{item, ObjKind::Map}));
    EXPECT_EQ(doc.keys(kRoot), (std::vector<std::string>{"big", "count", "done", "items", "none", "ratio", "title", "whole"}));
    EXPECT_EQ(doc.to_json(),
              R"({"big":18446744073709551615,"count":-3,"done":true,"items":["a","b",{"note":"say \"hi\"\n"}],)"
              R"("none":null,"ratio":0.5,"title":"Review","whole":2.0})");
}

TEST(CrdtDocument, DoublesKeepEveryBitThroughSaveAndLoad) {
    // Values that are exact hundredths are stored in a short form; the rest
    // raw. Both must come back bit for bit.
    const double values[] = {0.0, -0.0, 12.34, -7.01, 0.1 + 0.2, 1e300, -1e-300, 123456789.25, 5e-324,
                             std::numeric_limits<double>::infinity(), 421.07 + 0.01};
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "v", ObjKind::List));
    for (double v : values) ASSERT_TRUE(doc.insert(list, doc.length(list), v).has_value());
    auto loaded = Document::load(doc.save());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    ObjId loaded_list = crdt_test::obj_at(*loaded, kRoot, "v");  // ids are per document
    for (std::size_t i = 0; i < std::size(values); ++i) {
        auto v = loaded->get(loaded_list, i);
        ASSERT_TRUE(v.has_value());
        double got = std::get<double>(std::get<Scalar>(*v));
        // memcmp is used because == treats -0.0 and 0.0 as equal and would hide a lost sign bit.
        EXPECT_EQ(std::memcmp(&got, &values[i], sizeof got), 0) << "value " << i;
    }
}

TEST(CrdtDocument, InvalidWritesFailAndChangeNothing) {
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    ASSERT_TRUE(doc.insert(list, 0, std::int64_t{1}).has_value());
    auto heads = doc.get_heads();
    std::string before = doc.to_json();
    // An id that no object in this document has.
    ObjId unknown{999, 0};
    struct Case {
        const char* name;
        bool ok;
    };
    // Each write runs as the array is built, in this order, against the one-element list. Index 1
    // would be a valid insert, so 2 is the first index past the end.
    const Case cases[] = {
        {"put on a list", doc.put(list, "k", true).has_value()},
        {"put on unknown", doc.put(unknown, "k", true).has_value()},
        {"put_object on unknown", doc.put_object(unknown, "k", ObjKind::Map).has_value()},
        {"insert past the end", doc.insert(list, 2, true).has_value()},
        {"insert into a map", doc.insert(kRoot, 0, true).has_value()},
        {"insert_object past the end", doc.insert_object(list, 5, ObjKind::Map).has_value()},
        {"delete_at past the end", doc.delete_at(list, 1).has_value()},
        {"delete_at in a map", doc.delete_at(kRoot, 0).has_value()},
        {"delete_key on a list", doc.delete_key(list, "k").has_value()},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.name;
    EXPECT_EQ(doc.to_json(), before);
    EXPECT_EQ(doc.get_heads(), heads) << "a failed write must not make a change";
    // length counts list elements only: the root, which holds "items", still reports 0.
    EXPECT_EQ(doc.length(kRoot), 0u);
    EXPECT_EQ(doc.length(unknown), 0u);
    EXPECT_FALSE(doc.get(list, 1).has_value());
}

TEST(CrdtDocument, DeletesHideKeysAndElements) {
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(doc.insert(list, doc.length(list), std::int64_t{i}).has_value());
    // [0,1,2,3,4] loses index 1 and becomes [0,2,3,4]; index 3 is then the 4, which leaves
    // [0,2,3].
    ASSERT_TRUE(doc.delete_at(list, 1).has_value());
    ASSERT_TRUE(doc.delete_at(list, 3).has_value());
    ASSERT_TRUE(doc.put(kRoot, "gone", true).has_value());
    ASSERT_TRUE(doc.delete_key(kRoot, "gone").has_value());
    // Deleting a key that never existed still succeeds.
    ASSERT_TRUE(doc.delete_key(kRoot, "never-there").has_value());
    EXPECT_EQ(doc.to_json(), R"({"items":[0,2,3]})");
    EXPECT_FALSE(doc.get(kRoot, "gone").has_value());
    // Inserting next to deleted elements keeps the visible order.
    ASSERT_TRUE(doc.insert(list, 1, std::int64_t{9}).has_value());
    EXPECT_EQ(doc.to_json(), R"({"items":[0,9,2,3]})");
}

TEST(CrdtDocument, CommitMakesOneChangePerBatchAndHeadsCommit) {
    Document doc(actor(1));
    // A new document has no changes, so it has no heads.
    EXPECT_TRUE(doc.get_heads().empty());
    ASSERT_TRUE(doc.put(kRoot, "a", std::int64_t{1}).has_value());
    ASSERT_TRUE(doc.put(kRoot, "b", std::int64_t{2}).has_value());
    EXPECT_EQ(doc.history().size(), 0u) << "history does not commit";
    // get_heads commits the pending writes as one change, so history grows from 0 to 1.
    auto heads = doc.get_heads();
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(doc.history().size(), 1u);
    EXPECT_EQ(doc.history()[0].hash, heads[0]);
    EXPECT_EQ(doc.history()[0].seq, 1u);
    EXPECT_EQ(doc.history()[0].actor, actor(1));
    doc.commit();  // nothing pending: no empty change
    EXPECT_EQ(doc.history().size(), 1u);
    ASSERT_TRUE(doc.put(kRoot, "a", std::int64_t{3}).has_value());
    doc.commit();
    ASSERT_EQ(doc.history().size(), 2u);
    EXPECT_EQ(doc.history()[1].deps, heads);
    EXPECT_EQ(doc.get_heads(), std::vector<ChangeHash>{doc.history()[1].hash});
    // A change hash prints as 64 hex digits, which is 32 bytes.
    EXPECT_EQ(hex_from_hash(heads[0]).size(), 64u);
}

TEST(CrdtDocument, ObjectIdsHaveATextForm) {
    // The text form of an object id is its counter, '@' and the actor in hex, so the first object
    // made by actor ab01 is "1@ab01".
    Document doc(Bytes{0xab, 0x01});
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    EXPECT_EQ(doc.object_id_text(kRoot), "_root");
    EXPECT_EQ(doc.object_id_text(list), "1@ab01");
    EXPECT_EQ(doc.actor_id(), (Bytes{0xab, 0x01}));
    // A default Document gets a 16-byte actor, and two of them differ.
    EXPECT_EQ(Document().actor_id().size(), 16u);
    EXPECT_NE(Document().actor_id(), Document().actor_id());
}

TEST(CrdtDocument, ViewsReadWithoutCopying) {
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    ObjId m = expect_obj(doc.insert_object(list, 0, ObjKind::Map));
    ASSERT_TRUE(doc.put(m, "id", std::string("a-1")).has_value());
    ObjId inner = expect_obj(doc.put_object(m, "inner", ObjKind::Map));
    ASSERT_TRUE(doc.put(inner, "x", 1.5).has_value());
    ASSERT_TRUE(doc.insert(list, 1, std::int64_t{7}).has_value());

    // A view converts to false when the id is not an object of its kind. scalar() returns null for
    // objects, missing keys and indexes past the end, and default views are empty.
    ListView view = doc.list_view(list);
    ASSERT_TRUE(view);
    EXPECT_EQ(view.size(), 2u);
    MapView first = view.map(0);
    ASSERT_TRUE(first);
    ASSERT_NE(first.scalar("id"), nullptr);
    EXPECT_EQ(std::get<std::string>(*first.scalar("id")), "a-1");
    EXPECT_EQ(first.scalar("inner"), nullptr) << "an object is not a scalar";
    EXPECT_EQ(first.map("inner").scalar("x") ? std::get<double>(*first.map("inner").scalar("x")) : 0.0, 1.5);
    EXPECT_FALSE(first.list("inner")) << "a map is not a list";
    EXPECT_FALSE(first.list("id"));
    EXPECT_FALSE(MapView().list("items"));
    EXPECT_EQ(doc.map_view(kRoot).list("items").size(), 2u);
    EXPECT_EQ(first.scalar("missing"), nullptr);
    EXPECT_FALSE(view.map(1)) << "a scalar element is not a map";
    EXPECT_EQ(std::get<std::int64_t>(*view.scalar(1)), 7);
    EXPECT_EQ(view.scalar(2), nullptr);
    EXPECT_FALSE(doc.list_view(kRoot));
    EXPECT_FALSE(doc.map_view(list));
    EXPECT_EQ(MapView().scalar("id"), nullptr);
    EXPECT_EQ(ListView().size(), 0u);
}

// scalars() remembers where each key sat in the previous map; whatever the
// maps look like, it must answer exactly as scalar() does key by key.
TEST(CrdtDocument, ReadingSeveralKeysAtOnceAnswersLikeReadingEach) {
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    auto add_map = [&](std::vector<std::pair<std::string, Scalar>> entries) {
        ObjId m = expect_obj(doc.insert_object(list, doc.length(list), ObjKind::Map));
        for (auto& [key, value] : entries) EXPECT_TRUE(doc.put(m, key, value).has_value());
        return m;
    };
    add_map({{"id", std::string("a")}, {"page", std::int64_t{2}}, {"page-id-one", std::string("p1")}});
    // Another order, with "page-id-two" where the first map had "page-id-one".
    add_map({{"page", 3.5}, {"id", std::string("b")}, {"page-id-two", std::string("p2")}});
    add_map({{"kind", std::string("note")}});                                                 // keys missing
    ObjId with_object = add_map({{"id", std::string("d")}});
    expect_obj(doc.put_object(with_object, "page", ObjKind::List));  // an object is not a scalar
    ObjId big = add_map({{"id", std::string("e")}});
    for (int k = 0; k < 20; ++k) EXPECT_TRUE(doc.put(big, "extra-" + std::to_string(k), std::int64_t{k}).has_value());
    ObjId changing = add_map({{"id", std::string("f")}, {"page", std::int64_t{1}}});
    ASSERT_TRUE(doc.delete_key(changing, "id").has_value());
    ASSERT_TRUE(doc.put(changing, "id", std::string("f2")).has_value());
    ASSERT_TRUE(doc.insert(list, 0, std::string("not a map")).has_value());

    // "page-id-one" and "page-id-two" share their length and first bytes.
    KeyList keys{"id", "page", "page-id-one", "page-id-two", "kind", "extra-19", "absent"};
    // One slot per key, filled by scalars() in the order of `keys`.
    std::vector<const Scalar*> got(keys.size());
    const ListView view = doc.list_view(list);
    // The second pass begins with what scalars() remembered from the last map of the first pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < view.size(); ++i) {
            const MapView map = view.map(i);
            map.scalars(keys, got);
            const std::string_view names[] = {"id", "page", "page-id-one", "page-id-two", "kind", "extra-19", "absent"};
            for (std::size_t k = 0; k < got.size(); ++k)
                EXPECT_EQ(got[k], map.scalar(names[k])) << "element " << i << ", key " << names[k];
        }
    }
    // A default MapView must clear every slot, including those filled by the loop.
    MapView().scalars(keys, got);
    for (const Scalar* scalar : got) EXPECT_EQ(scalar, nullptr);
}

// find_text compares a hash kept with each string value, so every way a
// register changes (overwrite, delete, object, remote winner, load, a map
// large enough to be indexed) must leave it answering like a plain scan.
TEST(CrdtDocument, FindTextFollowsEveryChangeOfTheValue) {
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    // The list reads: 0 the string "a", 1 to 4 maps[0] to maps[3], 5 big, 6 after_delete; "tail"
    // is added at 7 and deleted again.
    ASSERT_TRUE(doc.insert(list, 0, std::string("a")).has_value());  // a scalar element is skipped
    std::vector<ObjId> maps;
    for (std::size_t i = 0; i < 4; ++i) {
        maps.push_back(expect_obj(doc.insert_object(list, i + 1, ObjKind::Map)));
        ASSERT_TRUE(doc.put(maps[i], "id", "m" + std::to_string(i)).has_value());
    }
    // maps[0] loses its text "m0" to an integer, and maps[1] goes from "m1" to "m0" to "", so
    // neither "m0" nor "m1" is found.
    ASSERT_TRUE(doc.put(maps[0], "id", std::int64_t{5}).has_value());
    ASSERT_TRUE(doc.put(maps[1], "id", std::string("m0")).has_value());
    ASSERT_TRUE(doc.put(maps[1], "id", std::string("")).has_value());
    ASSERT_TRUE(doc.delete_key(maps[2], "id").has_value());
    // maps[3]'s "m3" is replaced by an object, so "m3" is found only at after_delete, index 6,
    // whose "m2" was overwritten.
    ASSERT_TRUE(doc.put_object(maps[3], "id", ObjKind::Map).has_value());
    ObjId big = expect_obj(doc.insert_object(list, 5, ObjKind::Map));
    // 40 other keys make this map large enough to be indexed before "id" is written.
    for (int k = 0; k < 40; ++k) ASSERT_TRUE(doc.put(big, "key" + std::to_string(k), std::int64_t{k}).has_value());
    ASSERT_TRUE(doc.put(big, "id", std::string("big")).has_value());
    ObjId after_delete = expect_obj(doc.insert_object(list, 6, ObjKind::Map));
    ASSERT_TRUE(doc.put(after_delete, "id", std::string("m2")).has_value());
    ASSERT_TRUE(doc.put(after_delete, "id", std::string("m3")).has_value());
    ASSERT_TRUE(doc.insert(list, 7, std::string("tail")).has_value());
    ASSERT_TRUE(doc.delete_at(list, 7).has_value());

    // A peer loaded from the save under actor 2 overwrites element 1's id. changes_since sends
    // only that change, so the remote winner reaches doc through apply_changes.
    auto remote_loaded = Document::load(doc.save(), actor(2));
    ASSERT_TRUE(remote_loaded.has_value());
    Document remote = std::move(*remote_loaded);
    const auto first_map = remote.get(crdt_test::obj_at(remote, kRoot, "items"), std::size_t{1});
    ASSERT_TRUE(first_map && std::holds_alternative<ObjRef>(*first_map));
    ASSERT_TRUE(remote.put(std::get<ObjRef>(*first_map).id, "id", std::string("from-peer")).has_value());
    ASSERT_TRUE(doc.apply_changes(remote.changes_since(doc.get_heads())).has_value());
    // Reloaded under actor 3, so every case is also checked against state rebuilt from saved
    // bytes.
    auto reloaded = Document::load(doc.save(), actor(3));
    ASSERT_TRUE(reloaded.has_value());
    const Document loaded = std::move(*reloaded);

    struct Case {
        std::string_view key, text;
        std::optional<std::size_t> index;
    };
    // Each case is a key, a text and the index of the first map whose key holds exactly that
    // string. "key7" holds an integer, so "" does not match it, and neither scalar elements nor
    // deleted ones are ever matched.
    const Case cases[] = {
        {"id", "from-peer", 1}, {"id", "m0", std::nullopt}, {"id", "", 2},
        {"id", "m1", std::nullopt}, {"id", "m2", std::nullopt}, {"id", "m3", 6},
        {"id", "big", 5},       {"key7", "", std::nullopt},   {"id", "a", std::nullopt},
        {"id", "tail", std::nullopt}, {"missing", "m3", std::nullopt},
    };
    for (const Document* d : std::array<const Document*, 2>{&doc, &loaded})
        for (const Case& c : cases)
            EXPECT_EQ(d->list_view(crdt_test::obj_at(*d, kRoot, "items")).find_text(c.key, c.text), c.index) << c.key << " = " << c.text;
    // A default ListView finds nothing.
    EXPECT_EQ(ListView().find_text("id", "m3"), std::nullopt);
}
