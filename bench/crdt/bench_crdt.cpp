// Times the review-document workloads W1-W6 on crdt::Document and prints one
// JSON line per workload. One change (commit) per application action, as the
// peers do.
#include <array>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/crdt/workload.h"
#include "platform/crdt/document.h"
#include "platform/crdt/list_records.h"

namespace {

using crdt::Document;
using crdt::kRoot;
using crdt::ObjId;
using crdt::ObjKind;
// Wall time, as the peers measure. PV_BENCH_CPU=1 switches to this process's
// CPU time, which is steadier on a machine shared with other work.
struct Clock {
    using time_point = double;
    // Returns milliseconds as a double: 2 s plus 500,000 ns gives 2000.5. The clock choice is read
    // once, on the first call, so changing PV_BENCH_CPU later in the process has no effect.
    static double now() {
        static const bool cpu = std::getenv("PV_BENCH_CPU") && std::string_view(std::getenv("PV_BENCH_CPU")) == "1";
        timespec ts;
        clock_gettime(cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    }
};

double ms_since(Clock::time_point t) { return Clock::now() - t; }

// A failing call ends the process with status 1 after printing the error, so the timed loops never
// carry on with a broken document.
ObjId must(base::Result<ObjId> r) {
    if (!r) {
        std::fprintf(stderr, "bench: %s\n", r.error().message.c_str());
        std::exit(1);
    }
    return *r;
}
void must(base::Status s) {
    if (!s) {
        std::fprintf(stderr, "bench: %s\n", s.error().message.c_str());
        std::exit(1);
    }
}

// The rest of the review document, written in one change.
void setup(Document& doc) {
    // With a fixed seed, every run writes the same contents. Drawing the three replies before the
    // comment's own fields is part of that sequence, so reordering the draws changes the generated
    // data.
    bench::Mulberry32 rng(99);
    // Writes 300 comments with 3 replies each, 20 signatures, 500 page-plan entries and 100
    // tombstones, then an empty annotations list for the workloads; all of it goes into the single
    // commit at the end.
    ObjId comments = must(doc.put_object(kRoot, "comments", ObjKind::List));
    for (int i = 0; i < 300; ++i) {
        struct Reply { std::string id, author, text; std::int64_t created; };
        std::vector<Reply> replies;
        for (int r = 0; r < 3; ++r) {
            Reply rep;
            rep.id = "r-" + bench::hex(rng, 16);
            rep.author = bench::kAuthors[bench::pick(rng, 4)];
            rep.text = "reply text " + bench::hex(rng, 20);
            rep.created = 1700000000 + bench::pick(rng, 1000000);
            replies.push_back(rep);
        }
        // Appending at doc.length keeps list order equal to loop order.
        ObjId c = must(doc.insert_object(comments, doc.length(comments), ObjKind::Map));
        must(doc.put(c, "id", "c-" + bench::hex(rng, 16)));
        must(doc.put(c, "page", std::int64_t{1 + bench::pick(rng, 500)}));
        must(doc.put(c, "author", std::string(bench::kAuthors[bench::pick(rng, 4)])));
        must(doc.put(c, "text", "comment text " + bench::hex(rng, 40)));
        must(doc.put(c, "created", std::int64_t{1700000000 + bench::pick(rng, 1000000)}));
        ObjId list = must(doc.put_object(c, "replies", ObjKind::List));
        for (std::size_t r = 0; r < replies.size(); ++r) {
            // Reply maps go in at index r, which is the list's current length, since the list was
            // created empty.
            ObjId m = must(doc.insert_object(list, r, ObjKind::Map));
            must(doc.put(m, "id", replies[r].id));
            must(doc.put(m, "author", replies[r].author));
            must(doc.put(m, "text", replies[r].text));
            must(doc.put(m, "created", replies[r].created));
        }
    }
    ObjId signatures = must(doc.put_object(kRoot, "signatures", ObjKind::List));
    for (int i = 0; i < 20; ++i) {
        ObjId s = must(doc.insert_object(signatures, doc.length(signatures), ObjKind::Map));
        must(doc.put(s, "id", "s-" + bench::hex(rng, 16)));
        must(doc.put(s, "page", std::int64_t{1 + bench::pick(rng, 500)}));
        must(doc.put(s, "signer", std::string(bench::kAuthors[bench::pick(rng, 4)])));
        must(doc.put(s, "x", bench::coord(rng, 600)));
        must(doc.put(s, "y", bench::coord(rng, 800)));
        must(doc.put(s, "w", bench::coord(rng, 200)));
        must(doc.put(s, "h", bench::coord(rng, 60)));
    }
    ObjId plan = must(doc.put_object(kRoot, "page-plan", ObjKind::List));
    for (int i = 0; i < 500; ++i) {
        ObjId p = must(doc.insert_object(plan, doc.length(plan), ObjKind::Map));
        must(doc.put(p, "id", "p-" + bench::hex(rng, 12)));
        must(doc.put(p, "source-page", std::int64_t{i}));
    }
    ObjId tombstones = must(doc.put_object(kRoot, "tombstones", ObjKind::Map));
    for (int i = 0; i < 100; ++i) must(doc.put(tombstones, "t-" + bench::hex(rng, 16), std::int64_t{1700000000 + i}));
    // Left empty; W1 fills it and the later workloads find it through annotations_of.
    must(doc.put_object(kRoot, "annotations", ObjKind::List));
    doc.commit();
}

// Reads the annotations list's object id from the root, relying on setup having created that key
// as a list object.
ObjId annotations_of(const Document& doc) {
    auto v = doc.get(kRoot, "annotations");
    return std::get<crdt::ObjRef>(*v).id;
}

void append_annotation(Document& doc, ObjId list, std::size_t index, const bench::Annotation& a) {
    ObjId m = must(doc.insert_object(list, index, ObjKind::Map));
    must(doc.put(m, "id", a.id));
    must(doc.put(m, "page", a.page));
    must(doc.put(m, "page-id", a.page_id));
    must(doc.put(m, "kind", a.kind));
    must(doc.put(m, "color", a.color));
    must(doc.put(m, "author", a.author));
    must(doc.put(m, "x", a.x));
    must(doc.put(m, "y", a.y));
    must(doc.put(m, "w", a.w));
    must(doc.put(m, "h", a.h));
}

// The element at index is taken to be a map object, and its id is returned.
ObjId map_at(const Document& doc, ObjId list, std::size_t index) {
    return std::get<crdt::ObjRef>(*doc.get(list, index)).id;
}

// A plain record borrowing the document's strings, as the application's
// projections read annotations each frame.
struct Record {
    // Views into the document's strings, not to be used after a change such as a delete; the Move
    // step in do_ops copies them out for that reason.
    std::string_view id, page_id, kind, color, author;
    std::int64_t page = 0;
    double x = 0, y = 0, w = 0, h = 0;
};

// A missing value, or one that is not a string, reads as an empty view.
std::string_view text_of(const crdt::Scalar* s) {
    auto* t = s ? std::get_if<std::string>(s) : nullptr;
    return t ? std::string_view(*t) : std::string_view();
}
// Only doubles count; a missing value or any other type reads as 0.
double number_of(const crdt::Scalar* s) {
    auto* d = s ? std::get_if<double>(s) : nullptr;
    return d ? *d : 0.0;
}

// The keys of an annotation map, in the order record_from reads them.
crdt::KeyList annotation_keys() { return {"id", "page", "page-id", "kind", "color", "author", "x", "y", "w", "h"}; }

// One annotation map as a record of views into the document (no copies).
Record record_from(const crdt::MapView& m, crdt::KeyList& keys) {
    // v[i] is the scalar for the i-th key of annotation_keys, so the indices below follow that
    // list. page is taken only when it is stored as int64; otherwise it stays 0.
    std::array<const crdt::Scalar*, 10> v;
    m.scalars(keys, v);
    Record r;
    r.id = text_of(v[0]);
    if (v[1] && std::holds_alternative<std::int64_t>(*v[1])) r.page = std::get<std::int64_t>(*v[1]);
    r.page_id = text_of(v[2]);
    r.kind = text_of(v[3]);
    r.color = text_of(v[4]);
    r.author = text_of(v[5]);
    r.x = number_of(v[6]);
    r.y = number_of(v[7]);
    r.w = number_of(v[8]);
    r.h = number_of(v[9]);
    return r;
}

std::vector<Record> read_annotations(const Document& doc, ObjId list) {
    crdt::ListView view = doc.list_view(list);
    crdt::KeyList keys = annotation_keys();
    // Decodes every map on every call; W4 uses this as its full_ms baseline.
    std::vector<Record> out(view.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = record_from(view.map(i), keys);
    return out;
}

// 16 bytes, all zero except the last two, which hold n high byte first: actor(201) ends in bytes 0
// and 201.
crdt::Bytes actor(int n) {
    crdt::Bytes a(16, 0);
    a[15] = static_cast<std::uint8_t>(n);
    a[14] = static_cast<std::uint8_t>(n >> 8);
    return a;
}

void do_ops(Document& d, std::uint32_t seed) {
    bench::Mulberry32 r(seed);
    ObjId list = annotations_of(d);
    for (int i = 0; i < bench::kW5Ops; ++i) {
        std::size_t len = d.length(list);
        bench::W5Op op = bench::pick_op(r);
        // With fewer than two annotations every step appends. This way Update, Delete and Move
        // always have an element, and Move still has one left after its delete.
        if (len < 2) op = bench::W5Op::Append;
        switch (op) {
            case bench::W5Op::Append: append_annotation(d, list, len, bench::make_annotation(r)); break;
            case bench::W5Op::Update: {
                std::size_t idx = static_cast<std::size_t>(r() * len);
                must(d.put(map_at(d, list, idx), "color", bench::color(r)));
                break;
            }
            case bench::W5Op::Delete: must(d.delete_at(list, static_cast<std::size_t>(r() * len))); break;
            case bench::W5Op::Move: {
                std::size_t from = static_cast<std::size_t>(r() * len);
                // The target is drawn against len - 1 because it indexes the list after the delete
                // below has removed one element.
                std::size_t to = static_cast<std::size_t>(r() * (len - 1));
                // Copied out before the delete invalidates the document's views.
                crdt::KeyList keys = annotation_keys();
                const Record r = record_from(d.list_view(list).map(from), keys);
                const bench::Annotation a{std::string(r.id), r.page, std::string(r.page_id), std::string(r.kind),
                                          std::string(r.color), std::string(r.author), r.x, r.y, r.w, r.h};
                must(d.delete_at(list, from));
                append_annotation(d, list, to, a);
                break;
            }
        }
        // One commit per step, matching one change per action.
        d.commit();
    }
}

void print_line(const std::string& json) { std::printf("%s\n", json.c_str()); }

}  // namespace

int main() {
    Document doc(actor(1));
    auto t = Clock::now();
    setup(doc);
    // setup_ms includes the single commit of the setup change.
    double setup_ms = ms_since(t);
    ObjId anns = annotations_of(doc);

    // W1: 10,000 appends, one change each.
    std::vector<std::string> ids;
    bench::Mulberry32 rng(1);
    // Sums of per-action times in ms over the first and last 1,000 appends. Over 1,000 actions a
    // sum of S ms is S microseconds per action, which is why they print under us_per_action names;
    // comparing the two shows how append cost grows with list length.
    double first_k = 0, last_k = 0;
    t = Clock::now();
    for (int i = 0; i < bench::kBuild; ++i) {
        auto t1 = Clock::now();
        bench::Annotation a = bench::make_annotation(rng);
        append_annotation(doc, anns, doc.length(anns), a);
        doc.commit();
        ids.push_back(a.id);
        if (i < 1000) first_k += ms_since(t1);
        if (i >= bench::kBuild - 1000) last_k += ms_since(t1);
    }
    double w1 = ms_since(t);
    print_line(fmt::format(R"({{"workload":"W1","ms":{:.2f},"setup_ms":{:.2f},"us_per_action_first_1k":{:.2f},"us_per_action_last_1k":{:.2f}}})",
                           w1, setup_ms, first_k, last_k));

    // W2: 10,000 single-key updates at random indices.
    rng = bench::Mulberry32(2);
    t = Clock::now();
    for (int i = 0; i < bench::kUpdate; ++i) {
        // The index is scaled from rng() by the current length, which W2 never changes.
        std::size_t idx = static_cast<std::size_t>(rng() * doc.length(anns));
        std::string col = bench::color(rng);
        must(doc.put(map_at(doc, anns, idx), "color", col));
        doc.commit();
    }
    double w2 = ms_since(t);
    print_line(fmt::format(R"({{"workload":"W2","ms":{:.2f},"us_per_action":{:.2f}}})", w2, w2 * 1000 / bench::kUpdate));

    // W3: 5,000 deletes, each found by a linear scan for its id.
    rng = bench::Mulberry32(3);
    double scan_ms = 0;
    int mismatches = 0;
    t = Clock::now();
    for (int n = 0; n < bench::kDelete; ++n) {
        // ids mirrors the list order: W1 appended in the same order, W2 only changed colours, and
        // each erase here matches a delete below. So the id at position k should be found at list
        // index k, and any other index counts as a mismatch.
        std::size_t k = static_cast<std::size_t>(rng() * ids.size());
        std::string id = ids[k];
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(k));
        auto t1 = Clock::now();
        const crdt::ListView view = doc.list_view(anns);
        // A missing id gives view.size() as the index.
        const std::size_t i = view.find_text("id", id).value_or(view.size());
        scan_ms += ms_since(t1);
        if (i != k) ++mismatches;
        must(doc.delete_at(anns, i));
        doc.commit();
    }
    double w3 = ms_since(t);
    print_line(fmt::format(R"({{"workload":"W3","ms":{:.2f},"scan_ms":{:.2f},"mismatches":{},"length":{}}})", w3, scan_ms,
                           mismatches, doc.length(anns)));

    // W4: read the whole annotation list into records, as the viewer does on
    // each update: the records are kept from one read to the next, and a read
    // decodes again only the maps whose version moved (the first decodes all).
    // `full_ms` decodes every map on every read instead.
    std::size_t sink = 0;
    // kept holds the decoded records between reads. refresh re-decodes only maps whose version
    // changed, so after the first read the later reads of the unchanged list do little decoding.
    crdt::ListRecords<Record> kept;
    crdt::KeyList keys = annotation_keys();
    auto decode = [&keys](const crdt::MapView& m) { return record_from(m, keys); };
    double first_ms = 0;
    t = Clock::now();
    for (int r = 0; r < bench::kReads; ++r) {
        sink += kept.refresh(doc.list_view(anns), decode).size();
        // first_ms is the first read alone, the one that decodes every map.
        if (r == 0) first_ms = ms_since(t);
    }
    double w4 = ms_since(t) / bench::kReads;
    t = Clock::now();
    for (int r = 0; r < bench::kReads; ++r) sink += read_annotations(doc, anns).size();
    double full_ms = ms_since(t) / bench::kReads;
    // sink adds one record count per read over two loops of kReads reads each, so dividing by 2 *
    // kReads gives the count of one read, which is the list length.
    print_line(fmt::format(R"({{"workload":"W4","ms":{:.4f},"first_ms":{:.4f},"full_ms":{:.4f},"records":{}}})", w4,
                           first_ms, full_ms, sink / (2 * bench::kReads)));

    // W6: save and load the W1-W3 document; also the per-change log.
    t = Clock::now();
    // Saves the document as W1 to W3 left it; W4 only read it.
    crdt::Bytes saved = doc.save();
    double save_ms = ms_since(t);
    t = Clock::now();
    auto loaded = Document::load(saved);
    double load_ms = ms_since(t);
    // Loading must reproduce both the JSON contents and the heads.
    bool equal = loaded && loaded->to_json() == doc.to_json() && loaded->get_heads() == doc.get_heads();
    std::size_t log_bytes = 0;
    std::vector<crdt::Bytes> log;
    // Each change's bytes are collected in history order and replayed into an empty document,
    // which must reach the same JSON.
    for (const crdt::Change& c : doc.history()) {
        log.push_back(c.bytes);
        log_bytes += c.bytes.size();
    }
    Document from_log;
    t = Clock::now();
    must(from_log.apply_changes(log));
    double log_load_ms = ms_since(t);
    bool log_equal = from_log.to_json() == doc.to_json();
    print_line(fmt::format(
        R"({{"workload":"W6","ms":{:.2f},"save_ms":{:.2f},"load_ms":{:.2f},"bytes":{},"load_equal":{},"changelog_count":{},"changelog_bytes":{},"load_changelog_ms":{:.2f},"changelog_load_equal":{}}})",
        save_ms + load_ms, save_ms, load_ms, saved.size(), equal, log.size(), log_bytes, log_load_ms, log_equal));

    // W5: two replicas forked from 1,000 annotations make 5,000 changes each,
    // then exchange them both ways.
    Document base(actor(100));
    // W5 works on a fresh document of its own, built by setup plus kW5Base appends under actor
    // 100, so the earlier workloads do not affect it.
    setup(base);
    {
        bench::Mulberry32 brng(5);
        ObjId list = annotations_of(base);
        for (int i = 0; i < bench::kW5Base; ++i) {
            append_annotation(base, list, base.length(list), bench::make_annotation(brng));
            base.commit();
        }
    }
    // The heads at the fork point let each side later pick out only the changes made after it.
    std::vector<crdt::ChangeHash> fork = base.get_heads();
    crdt::Bytes base_bytes = base.save();
    // Both replicas load the same saved bytes but get actors 201 and 202, so the changes made on
    // each carry a different actor.
    Document a = std::move(*Document::load(base_bytes, actor(201)));
    Document b = std::move(*Document::load(base_bytes, actor(202)));
    t = Clock::now();
    // Only A's local steps are timed; B runs the same number with another seed.
    do_ops(a, 501);
    double local_a = ms_since(t);
    do_ops(b, 502);
    auto bytes_of = [](const std::vector<crdt::Change>& changes) {
        std::vector<crdt::Bytes> out;
        for (const auto& c : changes) out.push_back(c.bytes);
        return out;
    };
    t = Clock::now();
    // Only the encoding of B's changes is timed; A's are gathered untimed.
    std::vector<crdt::Bytes> b_to_a = bytes_of(b.changes_since(fork));
    double encode_ba = ms_since(t);
    std::vector<crdt::Bytes> a_to_b = bytes_of(a.changes_since(fork));
    t = Clock::now();
    must(a.apply_changes(b_to_a));
    double merge_a = ms_since(t);
    t = Clock::now();
    must(b.apply_changes(a_to_b));
    double merge_b = ms_since(t);
    // Convergence needs equal JSON and equal heads after both merges.
    bool converged = a.to_json() == b.to_json() && a.get_heads() == b.get_heads();
    print_line(fmt::format(
        R"({{"workload":"W5","ms":{:.2f},"merge_on_A_ms":{:.2f},"merge_on_B_ms":{:.2f},"encode_B_to_A_ms":{:.2f},"local_ops_A_ms":{:.2f},"converged":{},"annotations_after":{}}})",
        merge_a + merge_b, merge_a, merge_b, encode_ba, local_a, converged, a.length(annotations_of(a))));
    // Exits with 0 only when W5 converged, both W6 reloads matched and W3 found every id at its
    // expected index.
    return converged && equal && log_equal && mismatches == 0 ? 0 : 1;
}
