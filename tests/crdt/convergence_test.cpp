// Randomised convergence: replicas edit concurrently and exchange changes in
// random orders, with duplicates and delays. Every replica must end with the
// same view and heads, and its incrementally maintained state must equal the
// state rebuilt from its saved bytes.
#include <algorithm>
#include <deque>
#include <random>

#include "tests/crdt/test_support.h"

using namespace crdt;
using crdt_test::actor;

namespace {

// One simulated peer: its document, how far its history has been forwarded, its saved incremental
// chain, and its queue of undelivered change bytes.
struct Replica {
    explicit Replica(Document d) : doc(std::move(d)) {}
    Document doc;
    std::size_t relayed = 0;  // history entries already sent on
    Bytes incremental;        // concatenated save_incremental output
    // Messages wait here in arrival order and may hold duplicates, or changes whose dependencies
    // have not arrived yet.
    std::deque<Bytes> inbox;
};

class Simulation {
public:
    // Actors are numbered from 1. Only the first replica creates "items" and "meta", and the
    // others sync that change, so all replicas edit the same two objects instead of racing to
    // create their own. relayed = 1 marks that first change as already shared.
    Simulation(std::uint32_t seed, int replicas) : m_rng(seed) {
        for (int i = 0; i < replicas; ++i) m_replicas.emplace_back(Document(actor(static_cast<std::uint8_t>(i + 1))));
        Document& first = m_replicas[0].doc;
        EXPECT_TRUE(first.put_object(kRoot, "items", ObjKind::List).has_value());
        EXPECT_TRUE(first.put_object(kRoot, "meta", ObjKind::Map).has_value());
        first.commit();
        for (std::size_t i = 1; i < m_replicas.size(); ++i) crdt_test::sync_into(m_replicas[i].doc, first);
        m_replicas[0].relayed = 1;
    }

    // Each round, one random replica makes 1 to 3 edits and commits three times in four. One round
    // in five it saves incrementally. Then every replica relays, and one replica takes part of its
    // inbox.
    void run(int rounds) {
        for (int r = 0; r < rounds; ++r) {
            Replica& rep = pick_replica();
            int edits = 1 + uniform(3);
            for (int e = 0; e < edits; ++e) edit(rep.doc);
            if (uniform(4) != 0) rep.doc.commit();  // otherwise heads or saves commit later
            // The chain of incremental saves is loaded as a whole in check(), so it must cover
            // every change in order.
            if (uniform(5) == 0) append(rep.incremental, rep.doc.save_incremental());
            relay_all();
            deliver_some();
        }
        // Drain: everything still in flight arrives, shuffled.
        relay_all();
        // Each pass applies every queued message, shuffled, and then relays whatever that added to
        // the histories.
        for (int pass = 0; pass < 4; ++pass) {
            for (Replica& rep : m_replicas) {
                std::vector<Bytes> all(rep.inbox.begin(), rep.inbox.end());
                rep.inbox.clear();
                std::shuffle(all.begin(), all.end(), m_rng);
                auto status = rep.doc.apply_changes(all);
                ASSERT_TRUE(status.has_value()) << status.error().message;
            }
            relay_all();
        }
    }

    // Replica 0's JSON and heads are the reference that every replica and every reload must match.
    void check() {
        const std::string json = m_replicas[0].doc.to_json();
        const auto heads = m_replicas[0].doc.get_heads();
        for (std::size_t i = 0; i < m_replicas.size(); ++i) {
            Replica& rep = m_replicas[i];
            SCOPED_TRACE("replica " + std::to_string(i));
            EXPECT_EQ(rep.doc.pending_remote_changes(), 0u);
            EXPECT_EQ(rep.doc.to_json(), json);
            EXPECT_EQ(rep.doc.get_heads(), heads);

            // A last incremental save completes the chain before it is loaded. Loading both forms
            // under a fresh actor shows that the saved bytes hold the same state the edits built
            // up step by step.
            append(rep.incremental, rep.doc.save_incremental());
            const std::pair<const char*, Bytes> forms[] = {{"incremental chain", rep.incremental}, {"whole save", rep.doc.save()}};
            for (const auto& [name, bytes] : forms) {
                auto loaded = Document::load(bytes, actor(99));
                ASSERT_TRUE(loaded.has_value()) << name << ": " << loaded.error().message;
                EXPECT_EQ(loaded->to_json(), json) << name;
                EXPECT_EQ(loaded->get_heads(), heads) << name;
            }
        }
    }

private:
    // Returns 0 to n - 1 from the generator output. n must be positive, which is why callers pass
    // len + 1 or check len > 0 first.
    int uniform(int n) { return static_cast<int>(m_rng() % static_cast<std::uint32_t>(n)); }
    Replica& pick_replica() { return m_replicas[static_cast<std::size_t>(uniform(static_cast<int>(m_replicas.size())))]; }
    static void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

    // Five kinds in equal measure: strings "s0" to "s99", integers from -500 to 499, doubles that
    // are hundredths from 0 to 99.99, booleans and null.
    Scalar random_scalar() {
        switch (uniform(5)) {
            case 0: return std::string("s") + std::to_string(uniform(100));
            case 1: return std::int64_t{uniform(1000) - 500};
            case 2: return uniform(10000) / 100.0;
            case 3: return uniform(2) == 0;
            default: return Null{};
        }
    }
    // Only "a" to "d", so puts and deletes on the same key collide across replicas.
    std::string random_key() { return std::string(1, static_cast<char>('a' + uniform(4))); }

    // The key may be missing or hold another kind, which is why cases 3 and default check the view
    // before using the id.
    ObjId obj(const Document& doc, ObjId map, std::string_view key) { return crdt_test::obj_at(doc, map, key); }

    // One random edit: every kind of op, aimed at a small set of keys and
    // positions so that replicas collide often.
    void edit(Document& doc) {
        ObjId items = obj(doc, kRoot, "items");
        ObjId meta = obj(doc, kRoot, "meta");
        std::size_t len = doc.length(items);
        // Ten cases with equal odds; cases 6 and 7 both delete, so list deletes come up twice as
        // often.
        switch (uniform(10)) {
            case 0: EXPECT_TRUE(doc.put(meta, random_key(), random_scalar()).has_value()); break;
            case 1: EXPECT_TRUE(doc.delete_key(meta, random_key()).has_value()); break;
            case 2: {  // concurrently created nested maps under one key
                auto nested = doc.put_object(meta, "nested", ObjKind::Map);
                EXPECT_TRUE(nested.has_value());
                EXPECT_TRUE(doc.put(*nested, random_key(), random_scalar()).has_value());
                break;
            }
            case 3: {
                ObjId nested = obj(doc, meta, "nested");
                if (doc.map_view(nested)) {
                    EXPECT_TRUE(doc.put(nested, random_key(), random_scalar()).has_value());
                }
                break;
            }
            // Positions run from 0 to len, so an element can also be appended at the end.
            case 4: EXPECT_TRUE(doc.insert(items, static_cast<std::size_t>(uniform(static_cast<int>(len) + 1)), random_scalar()).has_value()); break;
            case 5: {
                auto m = doc.insert_object(items, static_cast<std::size_t>(uniform(static_cast<int>(len) + 1)), ObjKind::Map);
                EXPECT_TRUE(m.has_value());
                EXPECT_TRUE(doc.put(*m, "id", random_scalar()).has_value());
                break;
            }
            case 6:
            case 7:
                // An empty list has nothing to delete, and uniform(0) would divide by zero.
                if (len > 0) {
                    EXPECT_TRUE(doc.delete_at(items, static_cast<std::size_t>(uniform(static_cast<int>(len)))).has_value());
                }
                break;
            case 8: {  // edit an element that another replica may be deleting
                if (len == 0) break;
                auto v = doc.get(items, static_cast<std::size_t>(uniform(static_cast<int>(len))));
                // The only objects in "items" are maps made in case 5; scalar elements are left
                // alone.
                if (v && std::holds_alternative<ObjRef>(*v)) {
                    ObjId m = std::get<ObjRef>(*v).id;
                    if (uniform(3) == 0) {
                        auto sub = doc.put_object(m, "tags", ObjKind::List);
                        EXPECT_TRUE(sub.has_value());
                        EXPECT_TRUE(doc.insert(*sub, 0, random_scalar()).has_value());
                    } else {
                        EXPECT_TRUE(doc.put(m, random_key(), random_scalar()).has_value());
                    }
                }
                break;
            }
            default: {  // a nested list under meta
                ObjId tags = obj(doc, meta, "tags");
                // "tags" under meta is created on first use; after that, inserts go into the
                // existing list.
                if (!doc.list_view(tags)) {
                    auto made = doc.put_object(meta, "tags", ObjKind::List);
                    EXPECT_TRUE(made.has_value());
                    tags = *made;
                }
                EXPECT_TRUE(doc.insert(tags, static_cast<std::size_t>(uniform(static_cast<int>(doc.length(tags)) + 1)), random_scalar()).has_value());
                break;
            }
        }
    }

    // Every replica forwards what it holds (its own changes and those it
    // received) to a random subset of the others; some messages are sent twice.
    void relay_all() {
        // `relayed` ensures each history entry is forwarded once by each replica, to every other
        // replica; one send in six is duplicated.
        for (std::size_t i = 0; i < m_replicas.size(); ++i) {
            auto history = m_replicas[i].doc.history();
            for (std::size_t h = m_replicas[i].relayed; h < history.size(); ++h) {
                for (std::size_t j = 0; j < m_replicas.size(); ++j) {
                    if (j == i) continue;
                    int copies = uniform(6) == 0 ? 2 : 1;
                    for (int c = 0; c < copies; ++c) m_replicas[j].inbox.push_back(history[h].bytes);
                }
            }
            m_replicas[i].relayed = history.size();
        }
    }

    // One replica takes a random part of its inbox, in random order; the rest
    // stays delayed.
    void deliver_some() {
        // Each message stays in the inbox with a chance of one in three, and the kept ones keep
        // their order. The batch is applied shuffled.
        Replica& rep = pick_replica();
        if (rep.inbox.empty()) return;
        std::vector<Bytes> batch;
        std::deque<Bytes> keep;
        for (Bytes& b : rep.inbox) {
            if (uniform(3) == 0)
                keep.push_back(std::move(b));
            else
                batch.push_back(std::move(b));
        }
        rep.inbox = std::move(keep);
        std::shuffle(batch.begin(), batch.end(), m_rng);
        auto status = rep.doc.apply_changes(batch);
        ASSERT_TRUE(status.has_value()) << status.error().message;
    }

    std::mt19937 m_rng;
    std::vector<Replica> m_replicas;
};

}  // namespace

#ifdef PV_SANITIZER_BUILD
constexpr std::uint32_t kSeeds = 20;  // the sanitizers slow this test tenfold
#else
constexpr std::uint32_t kSeeds = 60;
#endif

// Seed s uses 3 + s % 3 replicas, so seeds 1, 2 and 3 use 4, 5 and 3. The loop stops after the
// first seed with a failure.
TEST(CrdtConvergence, RandomConcurrentEditsConvergeAndMatchTheirSavedState) {
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Simulation sim(seed, 3 + static_cast<int>(seed % 3));
        sim.run(120);
        sim.check();
        if (HasFailure()) break;
    }
}
