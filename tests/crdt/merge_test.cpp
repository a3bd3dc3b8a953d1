// Concurrent edits between replicas and the delivery of remote changes.
#include <algorithm>

#include "platform/crdt/change_codec.h"
#include "tests/crdt/test_support.h"

using namespace crdt;
using crdt_test::actor;
using crdt_test::bytes_of;
using crdt_test::expect_obj;
using crdt_test::obj_at;
using crdt_test::sync_both;

namespace {

// Two replicas that share a root list "items" with `n` integers. Object ids
// are per document (they number actors locally), so each replica has its own.
struct Pair {
    // Actor 2 is greater than actor 1, which decides ties between equal counters in the tests
    // below.
    Document a{actor(1)};
    Document b{actor(2)};
    ObjId list_a;
    ObjId list_b;
    // a creates the list and appends the integers 0..n-1; b learns of the list only through the
    // sync, so `list_b` can be looked up only after it.
    explicit Pair(int n = 0) {
        list_a = expect_obj(a.put_object(kRoot, "items", ObjKind::List));
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a constructor.
        for (int i = 0; i < n; ++i) EXPECT_TRUE(a.insert(list_a, a.length(list_a), std::int64_t{i}).has_value());
        sync_both(a, b);
        list_b = obj_at(b, kRoot, "items");
    }
};

}  // namespace

TEST(CrdtMerge, ConcurrentPutsResolveToTheGreatestOpId) {
    // Same counter: the greater actor id wins. Greater counter: it wins
    // whatever the actor.
    Pair p;
    ASSERT_TRUE(p.a.put(kRoot, "color", std::string("red")).has_value());
    ASSERT_TRUE(p.b.put(kRoot, "color", std::string("blue")).has_value());
    sync_both(p.a, p.b);
    // b's value wins the tie because actor 2 is greater.
    EXPECT_EQ(p.a.get(kRoot, "color"), std::optional<Value>(Scalar(std::string("blue"))));
    EXPECT_EQ(p.a.to_json(), p.b.to_json());

    // This extra put raises a's counter, so a's next put of "color" carries a higher counter than
    // b's concurrent put.
    ASSERT_TRUE(p.a.put(kRoot, "scratch", true).has_value());
    ASSERT_TRUE(p.a.put(kRoot, "color", std::string("green")).has_value());  // counter one higher
    ASSERT_TRUE(p.b.put(kRoot, "color", std::string("black")).has_value());
    sync_both(p.a, p.b);
    // a's value wins even though b's actor is greater, because the counter is compared first.
    EXPECT_EQ(p.b.get(kRoot, "color"), std::optional<Value>(Scalar(std::string("green"))));
    EXPECT_EQ(p.a.to_json(), p.b.to_json());
    // Equal heads mean that both replicas hold the same set of changes, not only the same visible
    // JSON.
    EXPECT_EQ(p.a.get_heads(), p.b.get_heads());
}

// The delete and the put are concurrent after the first sync; only convergence is checked, not
// which of them wins.
TEST(CrdtMerge, ConcurrentDeleteAndPutOfAKeyConverge) {
    Pair p;
    ASSERT_TRUE(p.a.put(kRoot, "k", std::int64_t{1}).has_value());
    sync_both(p.a, p.b);
    ASSERT_TRUE(p.a.delete_key(kRoot, "k").has_value());
    ASSERT_TRUE(p.b.put(kRoot, "k", std::int64_t{2}).has_value());
    sync_both(p.a, p.b);
    EXPECT_EQ(p.a.to_json(), p.b.to_json());
}

TEST(CrdtMerge, ConcurrentInsertsAtOnePlaceKeepADeterministicOrder) {
    // The list starts as [0, 1].
    Pair p(2);
    // Both insert between 0 and 1; a also inserts a run that must stay together.
    ASSERT_TRUE(p.a.insert(p.list_a, 1, std::string("a1")).has_value());
    // Inserting at 2, right after a1, makes the run a1, a2.
    ASSERT_TRUE(p.a.insert(p.list_a, 2, std::string("a2")).has_value());
    ASSERT_TRUE(p.b.insert(p.list_b, 1, std::string("b1")).has_value());
    // b0 goes in at 1, before b1, so b's run reads b0, b1.
    ASSERT_TRUE(p.b.insert(p.list_b, 1, std::string("b0")).has_value());
    Document c(actor(3));
    // c receives everything in the opposite order to a and b.
    auto from_a = bytes_of(p.a.changes_since({}));
    auto from_b = bytes_of(p.b.changes_since({}));
    // b's changes in reverse order, then a's in reverse, so c receives changes whose dependencies
    // have not yet arrived and must hold them until they do.
    std::vector<Bytes> all(from_b.rbegin(), from_b.rend());
    all.insert(all.end(), from_a.rbegin(), from_a.rend());
    ASSERT_TRUE(c.apply_changes(all).has_value());
    sync_both(p.a, p.b);
    // b's run carries the greater actor at equal counters, so it comes first.
    EXPECT_EQ(p.a.to_json(), R"({"items":[0,"b0","b1","a1","a2",1]})");
    EXPECT_EQ(p.b.to_json(), p.a.to_json());
    EXPECT_EQ(c.to_json(), p.a.to_json());
}

TEST(CrdtMerge, DeletedElementStaysDeletedWhileItsMapIsEdited) {
    Pair p;
    ObjId m_a = expect_obj(p.a.insert_object(p.list_a, 0, ObjKind::Map));
    ASSERT_TRUE(p.a.put(m_a, "color", std::string("red")).has_value());
    sync_both(p.a, p.b);
    // b finds the same map through its own list, with an id in b's numbering.
    ObjId m = std::get<ObjRef>(*p.b.get(p.list_b, 0)).id;
    // The delete on a and the edits on b below are concurrent.
    ASSERT_TRUE(p.a.delete_at(p.list_a, 0).has_value());
    ASSERT_TRUE(p.b.put(m, "color", std::string("blue")).has_value());
    ObjId nested = expect_obj(p.b.put_object(m, "inner", ObjKind::List));
    ASSERT_TRUE(p.b.insert(nested, 0, true).has_value());
    sync_both(p.a, p.b);
    // The element stays deleted even though its map and a new nested list under it were edited
    // concurrently.
    EXPECT_EQ(p.a.length(p.list_a), 0u);
    EXPECT_EQ(p.a.to_json(), R"({"items":[]})");
    EXPECT_EQ(p.b.to_json(), p.a.to_json());
    // Later edits of the deleted map are accepted and stay invisible.
    ASSERT_TRUE(p.b.put(m, "color", std::string("green")).has_value());
    sync_both(p.a, p.b);
    EXPECT_EQ(p.a.to_json(), R"({"items":[]})");
    // The map's ops are still merged on a, and it remains readable through `m_a` while it is
    // absent from the list.
    EXPECT_EQ(p.a.get(m_a, "color"), std::optional<Value>(Scalar(std::string("green"))));
    EXPECT_EQ(p.a.get_heads(), p.b.get_heads());
}

TEST(CrdtMerge, ConcurrentNestedMapsUnderOneKeyShowOnlyTheWinner) {
    Pair p;
    // a's put_object and b's put_object carry equal counters, so b's map wins by its greater
    // actor, as in the earlier test.
    ObjId ma = expect_obj(p.a.put_object(kRoot, "settings", ObjKind::Map));
    ASSERT_TRUE(p.a.put(ma, "from", std::string("a")).has_value());
    ObjId mb = expect_obj(p.b.put_object(kRoot, "settings", ObjKind::Map));
    ASSERT_TRUE(p.b.put(mb, "from", std::string("b")).has_value());
    ASSERT_TRUE(p.b.put(mb, "only-b", true).has_value());
    sync_both(p.a, p.b);
    // Compared as text because ObjIds are numbered per document; both replicas name the same
    // winning object.
    EXPECT_EQ(p.a.object_id_text(obj_at(p.a, kRoot, "settings")), p.b.object_id_text(obj_at(p.b, kRoot, "settings")));
    EXPECT_EQ(p.a.to_json(), R"({"items":[],"settings":{"from":"b","only-b":true}})");
    EXPECT_EQ(p.b.to_json(), p.a.to_json());
    // The losing map keeps its ops and can still be written without effect.
    ASSERT_TRUE(p.a.put(ma, "late", true).has_value());
    sync_both(p.a, p.b);
    EXPECT_EQ(p.a.get(ma, "from"), std::optional<Value>(Scalar(std::string("a"))));
    EXPECT_EQ(p.a.get(ma, "late"), std::optional<Value>(Scalar(true)));
    EXPECT_EQ(p.b.to_json(), p.a.to_json());
    // The winner's keys do not include "late", which went into the losing map.
    EXPECT_EQ(p.b.keys(obj_at(p.b, kRoot, "settings")), (std::vector<std::string>{"from", "only-b"}));
}

TEST(CrdtMerge, ChangesWithMissingDepsWaitAndDuplicatesAreIgnored) {
    Document a(actor(1));
    // Each iteration commits, giving six changes from one actor, each depending on the one before
    // it.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(a.put(kRoot, "n", std::int64_t{i}).has_value());
        a.commit();
    }
    auto changes = bytes_of(a.changes_since({}));
    Document b(actor(2));
    // Everything except the first change, reversed, so none of them can be applied yet.
    std::vector<Bytes> late(changes.begin() + 1, changes.end());
    std::reverse(late.begin(), late.end());
    late.push_back(late.front());  // a duplicate while still waiting
    ASSERT_TRUE(b.apply_changes(late).has_value());
    // Five are pending, not six, so the duplicate is not held twice.
    EXPECT_EQ(b.pending_remote_changes(), 5u);
    EXPECT_EQ(b.to_json(), "{}");
    // Nothing was applied, so b has no heads.
    EXPECT_TRUE(b.get_heads().empty());
    // The first change is sent twice in one batch; applying it unblocks all five waiting changes.
    ASSERT_TRUE(b.apply_changes(std::vector<Bytes>{changes[0], changes[0]}).has_value());
    EXPECT_EQ(b.pending_remote_changes(), 0u);
    EXPECT_EQ(b.to_json(), a.to_json());
    EXPECT_EQ(b.get_heads(), a.get_heads());
    // Six changes in history: neither duplicate added one.
    EXPECT_EQ(b.history().size(), 6u);
    ASSERT_TRUE(b.apply_changes(changes).has_value());  // all duplicates now
    EXPECT_EQ(b.history().size(), 6u);
}

TEST(CrdtMerge, ChangesSinceGivesWhatAPeerLacks) {
    Pair p(1);
    auto shared = p.a.get_heads();
    ASSERT_TRUE(p.a.put(kRoot, "x", std::int64_t{1}).has_value());
    p.a.commit();
    ASSERT_TRUE(p.a.put(kRoot, "y", std::int64_t{2}).has_value());
    // Two changes: the committed put of "x" and the put of "y" that this call commits.
    auto since = p.a.changes_since(shared);  // commits the pending put first
    ASSERT_EQ(since.size(), 2u);
    // The second change depends on the first alone.
    EXPECT_EQ(since[1].deps, std::vector<ChangeHash>{since[0].hash});
    // Asking from one's own heads yields nothing.
    EXPECT_TRUE(p.a.changes_since(p.a.get_heads()).empty());
    EXPECT_EQ(p.a.changes_since({}).size(), p.a.history().size());
}

TEST(CrdtMerge, AlteredOrForgedChangesAreRefused) {
    Document a(actor(1));
    ASSERT_TRUE(a.put(kRoot, "owner", std::string("alice")).has_value());
    a.commit();
    ASSERT_TRUE(a.put(kRoot, "owner", std::string("carol")).has_value());
    a.commit();
    std::vector<Change> changes(a.history().begin(), a.history().end());

    // The bytes were changed after hashing ("alice" -> "mal1ce").
    Change altered = changes[0];
    // `std::end - 1` leaves out the string literal's terminating NUL, so only the five letters are
    // searched for.
    auto at = std::search(altered.bytes.begin(), altered.bytes.end(), std::begin("alice"), std::end("alice") - 1);
    ASSERT_NE(at, altered.bytes.end());
    // One byte of the found text changes after hashing, so the bytes no longer match the stored
    // hash.
    at[1] = 'L';
    // A change that claims another change's hash.
    Change forged = changes[1];
    forged.hash = changes[0].hash;
    // A change whose declared author or deps disagree with its bytes.
    Change wrong_seq = changes[0];
    // The declared seq no longer matches the seq inside the bytes.
    wrong_seq.seq = 7;

    struct Case {
        const char* name;
        Change change;
    };
    // Each case gets a fresh document, so a refusal is shown to leave no history and no content
    // behind.
    for (const Case& c : {Case{"altered bytes", altered}, Case{"claims another hash", forged}, Case{"wrong seq", wrong_seq}}) {
        Document b(actor(2));
        // apply_changes also takes decoded Change objects, so these checks run on the declared
        // fields as well as on the bytes.
        auto status = b.apply_changes(std::span<const Change>(&c.change, 1));
        ASSERT_FALSE(status.has_value()) << c.name;
        EXPECT_EQ(status.error().kind, base::ErrorKind::Corrupt) << c.name;
        EXPECT_TRUE(b.history().empty()) << c.name;
        EXPECT_EQ(b.to_json(), "{}") << c.name;
    }
    // The same changes, unaltered, apply in full.
    Document b(actor(2));
    ASSERT_TRUE(b.apply_changes(changes).has_value());
    EXPECT_EQ(b.to_json(), a.to_json());
}

TEST(CrdtMerge, BadBytesFailButEarlierChangesStayApplied) {
    Document a(actor(1));
    ASSERT_TRUE(a.put(kRoot, "k", std::int64_t{1}).has_value());
    auto good = bytes_of(a.changes_since({}));
    // A valid change followed by one extra byte.
    Bytes trailing = good[0];
    trailing.push_back(0);
    Bytes garbage{'P', 1, 0xff, 0xff, 0xff};
    Document b(actor(2));
    // The batch stops at the first bad entry, but the good change before it stays applied, as the
    // JSON check below shows.
    auto status = b.apply_changes(std::vector<Bytes>{good[0], trailing, garbage});
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().kind, base::ErrorKind::Corrupt);
    EXPECT_EQ(b.to_json(), R"({"k":1})");
    EXPECT_FALSE(b.apply_changes(std::vector<Bytes>{garbage}).has_value());
    // An empty byte string is refused as well.
    EXPECT_FALSE(b.apply_changes(std::vector<Bytes>{Bytes{}}).has_value());
}

TEST(CrdtMerge, ASecondChangeWithTheSameActorAndSeqIsRefused) {
    Document a(actor(1));
    ObjId list = expect_obj(a.put_object(kRoot, "items", ObjKind::List));
    ASSERT_TRUE(a.insert(list, 0, true).has_value());
    // rogue's first change reuses a's actor and seq while carrying different content.
    Document rogue(actor(1));  // same actor, no history: its seq and op ids collide with a's
    ObjId other = expect_obj(rogue.put_object(kRoot, "items", ObjKind::Map));
    ASSERT_TRUE(rogue.put(other, "x", true).has_value());
    Document b(actor(2));
    ASSERT_TRUE(b.apply_changes(bytes_of(a.changes_since({}))).has_value());
    // The rogue change is refused, and b keeps exactly a's content.
    auto status = b.apply_changes(bytes_of(rogue.changes_since({})));
    EXPECT_FALSE(status.has_value());
    EXPECT_EQ(b.to_json(), a.to_json());
}

TEST(CrdtMerge, ChangesThatReferToUnknownOrWrongObjectsAreRefused) {
    // Actor index 0 is the author and index 1 is b, so an OpId{counter, 1} names an op of b's,
    // such as the list 1@b.
    std::vector<Bytes> actors{actor(3), actor(2)};  // the author, then b
    auto change_with = [&](Op op) {
        ChangeData c;
        c.seq = 1;
        // The single op takes counter 10, so an object with counter 11 would be newer than the op
        // that refers to it.
        c.start_op = 10;
        c.ops.push_back(std::move(op));
        return encode_change(c, actors);
    };
    struct Case {
        const char* name;
        Op op;
    };
    const Case cases[] = {
        {"put into an unknown map", Op{OpAction::Put, OpId{4, 0}, "k", {}, Scalar(true)}},
        {"insert into the root map", Op{OpAction::Insert, OpId{}, {}, OpId{}, Scalar(true)}},
        {"insert after an unknown element", Op{OpAction::Insert, OpId{1, 1}, {}, OpId{5, 1}, Scalar(true)}},
        {"key op on a list", Op{OpAction::Put, OpId{1, 1}, "k", {}, Scalar(true)}},
        {"object newer than the op", Op{OpAction::Put, OpId{11, 0}, "k", {}, Scalar(true)}},
    };
    for (const Case& c : cases) {
        Document b(actor(2));
        ASSERT_TRUE(b.put_object(kRoot, "items", ObjKind::List).has_value());  // object 1@b
        std::string before = b.to_json();
        Bytes bytes = change_with(c.op);
        // Each change decodes, so the refusal comes from checking it against b's objects, not from
        // parsing.
        ASSERT_TRUE(decode_change(bytes).has_value()) << c.name;
        auto status = b.apply_changes(std::vector<Bytes>{bytes});
        EXPECT_FALSE(status.has_value()) << c.name;
        // A refused change leaves b's content as it was.
        EXPECT_EQ(b.to_json(), before) << c.name;
    }
}
