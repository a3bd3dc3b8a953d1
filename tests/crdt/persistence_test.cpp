// save, save_incremental and load, including damaged and hostile bytes.
#include <random>

#include <zlib.h>

#include "tests/crdt/test_support.h"

using namespace crdt;
using crdt_test::actor;
using crdt_test::expect_obj;

namespace {

// A small review-shaped document made over several changes.
Document small_document() {
    // The list creation and each of the four maps are committed separately, so the document spans
    // several changes.
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "annotations", ObjKind::List));
    doc.commit();
    for (int i = 0; i < 4; ++i) {
        ObjId m = expect_obj(doc.insert_object(list, doc.length(list), ObjKind::Map));
        EXPECT_TRUE(doc.put(m, "id", "a-" + std::to_string(i)).has_value());
        // The x values are 0, 10.25, 20.5 and 30.75, all exact binary fractions, so they survive a
        // round trip unchanged.
        EXPECT_TRUE(doc.put(m, "x", 10.25 * i).has_value());
        doc.commit();
    }
    // The delete and the title put are not committed here.
    EXPECT_TRUE(doc.delete_at(list, 1).has_value());
    EXPECT_TRUE(doc.put(kRoot, "title", std::string("Report")).has_value());
    return doc;
}

// Joins the buffers in the order they are given.
Bytes concat(std::initializer_list<const Bytes*> parts) {
    Bytes out;
    for (const Bytes* p : parts) out.insert(out.end(), p->begin(), p->end());
    return out;
}

}  // namespace

TEST(CrdtPersistence, SaveAndIncrementalChainsLoadToTheSameDocument) {
    Document doc = small_document();
    // The first increment covers everything made so far.
    Bytes first = doc.save_incremental();
    ASSERT_TRUE(doc.put(kRoot, "title", std::string("Final")).has_value());
    Bytes second = doc.save_incremental();
    // A second call with nothing new returns no bytes.
    EXPECT_TRUE(doc.save_incremental().empty()) << "nothing new since the last save";
    ASSERT_TRUE(doc.put(kRoot, "extra", std::int64_t{1}).has_value());
    Bytes third = doc.save_incremental();
    Bytes whole = doc.save();

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Chunks load in any order, and changes that overlap between chunks are counted once, since
    // history sizes must match.
    const Case cases[] = {
        {"whole", whole},
        {"incremental chain", concat({&first, &second, &third})},
        {"incremental chunks out of order", concat({&third, &first, &second})},
        {"whole then overlapping increments", concat({&whole, &second, &third})},
    };
    for (const Case& c : cases) {
        // A different actor reads the bytes; the check is on content, heads and history.
        auto loaded = Document::load(c.bytes, actor(9));
        ASSERT_TRUE(loaded.has_value()) << c.name << ": " << loaded.error().message;
        EXPECT_EQ(loaded->to_json(), doc.to_json()) << c.name;
        EXPECT_EQ(loaded->get_heads(), doc.get_heads()) << c.name;
        EXPECT_EQ(loaded->history().size(), doc.history().size()) << c.name;
    }

    // The rest of the chain merges into a document already loaded from the first part.
    Document partial = std::move(Document::load(first, actor(9)).value());
    ASSERT_TRUE(partial.load_incremental(concat({&second, &third})).has_value());
    EXPECT_EQ(partial.to_json(), doc.to_json());
}

TEST(CrdtPersistence, LoadedDocumentKeepsWritingAsItsActor) {
    Document doc = small_document();
    // Loading with the document's own actor lets it continue that actor's sequence.
    auto loaded = Document::load(doc.save(), doc.actor_id());
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->put(kRoot, "more", true).has_value());
    loaded->commit();
    // The new change's seq is one past the last saved seq for this actor.
    EXPECT_EQ(loaded->history().back().seq, doc.history().back().seq + 1);
    Document peer(actor(2));
    // A peer accepts the continued history, so the loaded document's seq and op ids do not clash
    // with those saved.
    ASSERT_TRUE(peer.apply_changes(crdt_test::bytes_of(loaded->changes_since({}))).has_value());
    EXPECT_EQ(peer.to_json(), loaded->to_json());
}

TEST(CrdtPersistence, MissingChangesOrEmptyInputAreErrors) {
    Document doc = small_document();
    doc.save_incremental();
    ASSERT_TRUE(doc.put(kRoot, "later", true).has_value());
    Bytes later = doc.save_incremental();
    // The later increment alone lacks the changes it depends on, so loading it is refused as
    // corrupt.
    auto missing = Document::load(later);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, base::ErrorKind::Corrupt);
    EXPECT_FALSE(Document::load(Bytes{}).has_value());
    // A short input that is not a complete chunk is refused.
    EXPECT_FALSE(Document::load(Bytes{'P', 'V', 'D', 'C', 9}).has_value());
}

// Every proper prefix fails, from the empty one up to one byte short.
TEST(CrdtPersistence, EveryTruncationFails) {
    Bytes saved = small_document().save();
    for (std::size_t n = 0; n < saved.size(); ++n) {
        auto loaded = Document::load(std::span<const std::uint8_t>(saved.data(), n));
        EXPECT_FALSE(loaded.has_value()) << "prefix of " << n << " bytes loaded";
    }
}

TEST(CrdtPersistence, BitFlipsFailOrChangeNothing) {
    // A flip may land in bits that carry no data (deflate padding); then the
    // document must be the original one. It must never load as a different one.
    Document doc = small_document();
    Bytes saved = doc.save();
    std::string json = doc.to_json();
    std::mt19937 rng(7);
    int loaded_count = 0;
    for (int i = 0; i < 3000; ++i) {
        Bytes damaged = saved;
        // A bit index chosen uniformly over the whole save.
        std::size_t bit = rng() % (damaged.size() * 8);
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        // Every third iteration flips a second, independent bit.
        if (i % 3 == 0) {  // and sometimes a second flip elsewhere
            bit = rng() % (damaged.size() * 8);
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        auto loaded = Document::load(damaged);
        // Failed loads are skipped; only loads that succeed must equal the original.
        if (!loaded) continue;
        ++loaded_count;
        EXPECT_EQ(loaded->to_json(), json) << "flip " << i << " loaded a different document";
    }
    // Fewer than 300 of the 3000 damaged saves may load at all.
    EXPECT_LT(loaded_count, 300);

    // The exchange form: a flipped change decodes to some other valid change
    // or fails; either way nothing crashes.
    for (const Change& change : doc.history()) {
        for (std::size_t bit = 0; bit < change.bytes.size() * 8; ++bit) {
            Bytes damaged = change.bytes;
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            Document other(actor(2));
            (void)other.apply_changes(std::vector<Bytes>{damaged});
            (void)other.to_json();
        }
    }
}

// Each chunk header claims an amount that loading must refuse before allocating anything for it.
TEST(CrdtPersistence, HostileCountsAreRefusedBeforeAllocating) {
    // A well-formed chunk whose payload claims 2^40 actors, then one whose
    // header claims a 2^40-byte payload.
    auto chunk_of = [](const Bytes& raw, std::uint64_t claimed_raw) {
        // The zlib buffer is sized by compressBound, then trimmed to the compressed length.
        uLongf packed_len = compressBound(static_cast<uLong>(raw.size()));
        Bytes packed(packed_len);
        compress2(packed.data(), &packed_len, raw.data(), static_cast<uLong>(raw.size()), 6);
        packed.resize(packed_len);
        Bytes out{'P', 'V', 'D', 'C', 1, 1};  // version 1, deflated
        auto varint = [&](std::uint64_t v) {
            // Writes 7 bits at a time, low bits first, with 0x80 marking that more bytes follow;
            // 300 becomes 0xAC, 0x02.
            while (v >= 0x80) {
                out.push_back(static_cast<std::uint8_t>(v | 0x80));
                v >>= 7;
            }
            out.push_back(static_cast<std::uint8_t>(v));
        };
        varint(claimed_raw);
        varint(packed.size());
        out.insert(out.end(), packed.begin(), packed.end());
        return out;
    };
    Bytes many_actors{0x80, 0x80, 0x80, 0x80, 0x80, 0x20};  // varint 2^40
    // The header states the payload's real size, so the refusal comes from the actor count inside
    // the payload.
    auto a = Document::load(chunk_of(many_actors, many_actors.size()));
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().kind, base::ErrorKind::Corrupt);
    // Here the header itself claims a 2^40-byte payload, and the error message says it is
    // implausible.
    auto b = Document::load(chunk_of(many_actors, std::uint64_t{1} << 40));
    ASSERT_FALSE(b.has_value());
    EXPECT_NE(b.error().message.find("implausible"), std::string::npos) << b.error().message;
    // The same payload uncompressed, so the actor count is refused on that path too.
    Bytes stored{'P', 'V', 'D', 'C', 1, 0, 6, 6};  // version 1, stored, 6 of 6 bytes
    stored.insert(stored.end(), many_actors.begin(), many_actors.end());
    auto c = Document::load(stored);
    ASSERT_FALSE(c.has_value());
    EXPECT_EQ(c.error().kind, base::ErrorKind::Corrupt);
}

TEST(CrdtPersistence, LongHistoriesSaveAndLoadThroughSealedChunks) {
    // Long histories are compressed in fixed runs as they grow; the saved
    // form must still load to the same document, before and after a reload.
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "items", ObjKind::List));
    // 2600 committed changes; every seventh step removes the middle element, and the other steps
    // insert a map a third of the way in.
    for (int i = 0; i < 2600; ++i) {
        if (i % 7 == 3 && doc.length(list) > 0) {
            ASSERT_TRUE(doc.delete_at(list, doc.length(list) / 2).has_value());
        } else {
            ObjId m = expect_obj(doc.insert_object(list, doc.length(list) / 3, ObjKind::Map));
            ASSERT_TRUE(doc.put(m, "n", std::int64_t{i}).has_value());
        }
        doc.commit();
    }
    Bytes saved = doc.save();
    auto loaded = Document::load(saved, actor(1));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->to_json(), doc.to_json());
    EXPECT_EQ(loaded->get_heads(), doc.get_heads());

    // Keep writing on the reloaded copy, past another run boundary.
    ObjId reloaded_list = crdt_test::obj_at(*loaded, kRoot, "items");
    // 1100 more changes, each with a root put and an insert at the front, are written on the
    // reloaded copy.
    for (int i = 0; i < 1100; ++i) {
        ASSERT_TRUE(loaded->put(kRoot, "counter", std::int64_t{i}).has_value());
        ASSERT_TRUE(loaded->insert(reloaded_list, 0, std::int64_t{i}).has_value());
        loaded->commit();
    }
    // Loaded with no actor given, this time.
    auto again = Document::load(loaded->save());
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(again->to_json(), loaded->to_json());
    EXPECT_EQ(again->get_heads(), loaded->get_heads());
    EXPECT_EQ(again->history().size(), loaded->history().size());
}

TEST(CrdtPersistence, LargeSavesLoadWholeInPiecesAndFailCleanlyWhenDamaged) {
    // Big enough that loading decodes chunks ahead on a second thread, with
    // incremental saves that straddle the runs sealed in between.
    Document doc(actor(1));
    ObjId list = expect_obj(doc.put_object(kRoot, "notes", ObjKind::List));
    std::mt19937 rng(11);
    auto random_text = [&] {
        std::string text(48, ' ');
        for (char& c : text) c = static_cast<char>('a' + rng() % 26);
        return text;
    };
    std::vector<Bytes> increments;
    // 3000 inserts of 48 random letters each at random positions, one change per insert.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(doc.insert(list, rng() % (doc.length(list) + 1), random_text()).has_value());
        doc.commit();
        // Increments are taken after changes 500 and 2900; with the last one below, the three
        // increments together cover every change.
        if (i == 500 || i == 2900) increments.push_back(doc.save_incremental());
    }
    increments.push_back(doc.save_incremental());
    const Bytes whole = doc.save();
    // The size check makes sure the save is large enough for the multi-chunk load path.
    ASSERT_GT(whole.size(), 100'000u);

    Bytes chain;
    for (const Bytes& part : increments) chain.insert(chain.end(), part.begin(), part.end());
    // The whole save and the chain of increments must load to the same document.
    for (const Bytes* bytes : {&whole, static_cast<const Bytes*>(&chain)}) {
        auto loaded = Document::load(*bytes, actor(2));
        ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
        EXPECT_EQ(loaded->to_json(), doc.to_json());
        EXPECT_EQ(loaded->get_heads(), doc.get_heads());
        // What a reload keeps as its saved form must load again.
        auto again = Document::load(loaded->save());
        ASSERT_TRUE(again.has_value()) << again.error().message;
        EXPECT_EQ(again->to_json(), doc.to_json());
    }

    // The whole save merged into a copy that already holds the first part.
    Document partial = std::move(Document::load(increments[0], actor(3)).value());
    ASSERT_TRUE(partial.load_incremental(whole).has_value());
    EXPECT_EQ(partial.to_json(), doc.to_json());
    auto resaved = Document::load(partial.save());
    ASSERT_TRUE(resaved.has_value()) << resaved.error().message;
    EXPECT_EQ(resaved->get_heads(), doc.get_heads());

    // Damage in a middle chunk, and cuts anywhere, fail with an error.
    Bytes damaged = whole;
    // Flips one bit in the middle byte; the error message names the chunk it lands in.
    damaged[whole.size() / 2] ^= 0x10;
    auto bad = Document::load(damaged);
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().message.find("chunk "), std::string::npos) << bad.error().message;
    // Cuts at a third, at half and at one byte short all fail.
    for (std::size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 1})
        EXPECT_FALSE(Document::load(std::span<const std::uint8_t>(whole.data(), cut)).has_value()) << cut;
}
