/*
 * Builds the read-only projections of annotations, comments and signatures from the document's
 * root lists. Each record's page is resolved through a PlanIndex, so the "page-id" binding wins
 * over the stored page number while its entry is still in the plan. The one-argument readers each
 * build their own index, while read_projections builds one and shares it. Annotations, comments
 * and replies fetch their keys with one bulk scalars call into a reused pointer array, indexed by
 * the Field enums.
 */
#include "document/projections.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>

#include "document/point_text.h"
#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

// The stored "page" (1 when absent or negative), replaced by the position of
// "page-id" when that entry is still in the plan.
std::uint64_t resolve_page(const crdt::Scalar* page_id, const crdt::Scalar* page, const PlanIndex& plan) {
    // Example: a "page-id" of the entry now at position 2 gives 2, whatever "page" holds. An id
    // missing from the plan falls back to "page".
    if (const std::string* id = scalar_text(page_id))
        if (auto position = plan.position_of(*id)) return *position;
    const std::int64_t n = scalar_int(page).value_or(1);
    // A stored 0 stays 0; only negatives become 1.
    return n < 0 ? 1 : static_cast<std::uint64_t>(n);
}

std::uint64_t resolve_page(const crdt::MapView& map, const PlanIndex& plan) {
    return resolve_page(map.scalar(key::kPageId), map.scalar(key::kPage), plan);
}

std::string text_or_empty(const crdt::Scalar* scalar) {
    const std::string* text = scalar_text(scalar);
    return text ? *text : std::string();
}

std::string text_or_empty(const crdt::MapView& map, std::string_view k) { return text_or_empty(map.scalar(k)); }

// A thread's or reply's stored date; older ones have none.
std::optional<std::string> date_of(const crdt::Scalar* scalar) {
    const std::string* text = scalar_text(scalar);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

double number_or(const crdt::MapView& map, std::string_view k, double fallback) {
    return view_number(map, k).value_or(fallback);
}

// The keys of the maps read in bulk, looked up together (crdt::KeyList),
// with the position of each key in its list.
namespace annotation {
// The Field values must follow the order of keys() below: each enumerator indexes the array that
// scalars fills, and kCount sizes that array.
enum Field { kId, kPageId, kPage, kKind, kX, kY, kW, kH, kPoints, kColor, kAuthor, kCount };
crdt::KeyList keys() {
    return {key::kId, key::kPageId, key::kPage, key::kKind, key::kX, key::kY,
            key::kW,  key::kH,      key::kPoints, key::kColor, key::kAuthor};
}
}  // namespace annotation

namespace comment {
enum Field { kId, kPageId, kPage, kAuthor, kBody, kAnno, kCreated, kResolved, kDate, kCount };
crdt::KeyList keys() {
    return {key::kId,   key::kPageId,  key::kPage,     key::kAuthor, key::kBody,
            key::kAnno, key::kCreated, key::kResolved, key::kDate};
}
}  // namespace comment

namespace reply {
enum Field { kId, kAuthor, kBody, kDate, kCount };
crdt::KeyList keys() { return {key::kId, key::kAuthor, key::kBody, key::kDate}; }
}  // namespace reply

AnnoGeom read_geom(std::span<const crdt::Scalar* const> v) {
    using namespace annotation;
    // Missing or non-numeric coordinates read as 0.
    auto number = [&](Field f) { return scalar_number(v[f]).value_or(0.0); };
    const std::string* kind = scalar_text(v[kKind]);
    if (kind && *kind == kKindHighlight) return HighlightGeom{number(kX), number(kY), number(kW), number(kH)};
    if (kind && *kind == kKindInk) {
        const std::string* points = scalar_text(v[kPoints]);
        return InkGeom{points ? parse_points(*points) : std::vector<Point>()};
    }
    // Any other kind, including a missing one, is read as a note.
    return NoteGeom{number(kX), number(kY)};
}

std::vector<Reply> read_replies(const crdt::Document& doc, const crdt::MapView& comment,
                                const std::string& comment_id, crdt::KeyList& keys) {
    std::vector<Reply> replies;
    const crdt::ListView list = comment.list(key::kReplies);
    const std::size_t n = list.size();
    replies.reserve(n);  // no reallocation: `seen` views the ids stored in `replies`
    std::unordered_set<std::string_view> seen;
    // Reused for every reply and refilled by each scalars call.
    std::array<const crdt::Scalar*, reply::kCount> v;
    for (std::size_t i = 0; i < n; ++i) {
        const crdt::MapView map = list.map(i);
        if (!map) continue;
        map.scalars(keys, v);
        std::string id;
        if (const std::string* text = scalar_text(v[reply::kId])) {
            id = *text;
        } else {
            // Replies written before ids existed get a stable one from their object id.
            auto element = list.get(i);
            // The element was read as a map, so it holds an object reference. The id joins the
            // legacy prefix, the comment id, ":" and that object's id text.
            id = std::string(kLegacyReplyPrefix) + comment_id + ":" +
                 doc.object_id_text(std::get<crdt::ObjRef>(*element).id);
        }
        // A repeated id keeps only its first reply.
        if (seen.contains(id)) continue;
        replies.push_back(Reply{std::move(id), text_or_empty(v[reply::kAuthor]), text_or_empty(v[reply::kBody]),
                                date_of(v[reply::kDate])});
        seen.insert(replies.back().id);
    }
    return replies;
}

// Calls read(map) for every map element of a root list.
template <class Record, class Read>
std::vector<Record> read_root_list(const crdt::Document& doc, std::string_view root_key, Read read) {
    std::vector<Record> out;
    const crdt::ListView list = root_list_view(doc, root_key);
    const std::size_t n = list.size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (const crdt::MapView map = list.map(i)) out.push_back(read(map));
    return out;
}

}  // namespace

std::vector<Annotation> read_annotations(const crdt::Document& doc, const PlanIndex& plan) {
    crdt::KeyList keys = annotation::keys();
    std::array<const crdt::Scalar*, annotation::kCount> v;
    return read_root_list<Annotation>(doc, kAnnotationsKey, [&](const crdt::MapView& map) {
        using namespace annotation;
        // v is captured by reference and refilled for each map, so the record is built before the
        // next call overwrites it.
        map.scalars(keys, v);
        const std::string* color = scalar_text(v[kColor]);
        // A missing color reads as Yellow, and missing text fields read as empty.
        return Annotation{text_or_empty(v[kId]), resolve_page(v[kPageId], v[kPage], plan), read_geom(v),
                          color ? parse_anno_color(*color) : AnnoColor::Yellow, text_or_empty(v[kAuthor])};
    });
}

std::vector<Comment> read_comments(const crdt::Document& doc, const PlanIndex& plan) {
    crdt::KeyList keys = comment::keys();
    crdt::KeyList reply_keys = reply::keys();
    std::array<const crdt::Scalar*, comment::kCount> v;
    auto comments = read_root_list<Comment>(doc, kCommentsKey, [&](const crdt::MapView& map) {
        using namespace comment;
        map.scalars(keys, v);
        Comment c;
        c.id = text_or_empty(v[kId]);
        c.page = resolve_page(v[kPageId], v[kPage], plan);
        c.author = text_or_empty(v[kAuthor]);
        c.body = text_or_empty(v[kBody]);
        c.replies = read_replies(doc, map, c.id, reply_keys);
        if (const std::string* anno = scalar_text(v[kAnno])) c.anno = *anno;
        // A missing creation time reads as 0, which sorts before any positive time.
        c.created = scalar_int(v[kCreated]).value_or(0);
        c.resolved = scalar_flag(v[kResolved]).value_or(false);
        c.date = date_of(v[kDate]);
        return c;
    });
    auto by_created = [](const Comment& a, const Comment& b) { return a.created < b.created; };
    // An already ordered list is returned unchanged.
    if (std::is_sorted(comments.begin(), comments.end(), by_created)) return comments;
    // Sort positions rather than the records, then move each record once.
    std::vector<std::pair<std::int64_t, std::uint32_t>> order(comments.size());
    for (std::size_t i = 0; i < comments.size(); ++i)
        order[i] = {comments[i].created, static_cast<std::uint32_t>(i)};
    // stable_sort keeps list order among equal times. Example: created times 5, 3, 5 yield the
    // order (3,1), (5,0), (5,2), so the comments come out as 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Comment> sorted;
    sorted.reserve(comments.size());
    for (const auto& [created, index] : order) sorted.push_back(std::move(comments[index]));
    return sorted;
}

std::vector<Signature> read_signatures(const crdt::Document& doc, const PlanIndex& plan) {
    return read_root_list<Signature>(doc, kSignaturesKey, [&](const crdt::MapView& map) {
        Signature s;
        s.id = text_or_empty(map, key::kId);
        // Signatures read each key on its own rather than through a KeyList.
        s.page = resolve_page(map, plan);
        s.x = number_or(map, key::kX, 0.0);
        s.y = number_or(map, key::kY, 0.0);
        // Width and height fall back to the signature defaults, and the position falls back to 0.
        s.w = number_or(map, key::kW, kDefaultSignatureWidth);
        s.h = number_or(map, key::kH, kDefaultSignatureHeight);
        s.signer = text_or_empty(map, key::kSigner);
        s.date = text_or_empty(map, key::kDate);
        const std::string* ink = view_text(map, key::kInk);
        // Strokes are parsed only when "ink" equals kInkDrawn; otherwise s.strokes keeps its
        // default.
        if (ink && *ink == kInkDrawn) s.strokes = parse_strokes(text_or_empty(map, key::kStrokes));
        return s;
    });
}

std::vector<Annotation> read_annotations(const crdt::Document& doc) {
    // Reads the plan anew on each call.
    return read_annotations(doc, PlanIndex(read_page_plan(doc)));
}

std::vector<Comment> read_comments(const crdt::Document& doc) {
    return read_comments(doc, PlanIndex(read_page_plan(doc)));
}

std::vector<Signature> read_signatures(const crdt::Document& doc) {
    return read_signatures(doc, PlanIndex(read_page_plan(doc)));
}

Projections read_projections(const crdt::Document& doc) {
    const PlanIndex plan(read_page_plan(doc));
    return Projections{read_annotations(doc, plan), read_comments(doc, plan), read_signatures(doc, plan)};
}

}  // namespace pdf_viewer::document
