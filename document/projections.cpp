#include "document/projections.h"

#include <algorithm>
#include <unordered_set>

#include "document/point_text.h"
#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

// The stored "page" (1 when absent or negative), replaced by the position of
// "page-id" when that entry is still in the plan.
std::uint64_t resolve_page(const crdt::MapView& map, const PlanIndex& plan) {
    if (const std::string* page_id = view_text(map, key::kPageId))
        if (auto position = plan.position_of(*page_id)) return *position;
    const std::int64_t page = view_int(map, key::kPage).value_or(1);
    return page < 0 ? 1 : static_cast<std::uint64_t>(page);
}

std::string text_or_empty(const crdt::MapView& map, std::string_view k) {
    const std::string* text = view_text(map, k);
    return text ? *text : std::string();
}

double number_or(const crdt::MapView& map, std::string_view k, double fallback) {
    return view_number(map, k).value_or(fallback);
}

AnnoGeom read_geom(const crdt::MapView& map) {
    const std::string* kind = view_text(map, key::kKind);
    if (kind && *kind == kKindHighlight)
        return HighlightGeom{number_or(map, key::kX, 0.0), number_or(map, key::kY, 0.0),
                             number_or(map, key::kW, 0.0), number_or(map, key::kH, 0.0)};
    if (kind && *kind == kKindInk) {
        const std::string* points = view_text(map, key::kPoints);
        return InkGeom{points ? parse_points(*points) : std::vector<Point>()};
    }
    return NoteGeom{number_or(map, key::kX, 0.0), number_or(map, key::kY, 0.0)};
}

std::vector<Reply> read_replies(const crdt::Document& doc, const crdt::MapView& comment,
                                const std::string& comment_id) {
    std::vector<Reply> replies;
    const crdt::ListView list = comment.list(key::kReplies);
    const std::size_t n = list.size();
    replies.reserve(n);  // no reallocation: `seen` views the ids stored in `replies`
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < n; ++i) {
        const crdt::MapView map = list.map(i);
        if (!map) continue;
        std::string id;
        if (const std::string* text = view_text(map, key::kId)) {
            id = *text;
        } else {
            // Replies written before ids existed get a stable one from their object id.
            auto element = list.get(i);
            id = std::string(kLegacyReplyPrefix) + comment_id + ":" +
                 doc.object_id_text(std::get<crdt::ObjRef>(*element).id);
        }
        if (seen.contains(id)) continue;
        replies.push_back(Reply{std::move(id), text_or_empty(map, key::kAuthor), text_or_empty(map, key::kBody)});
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
    return read_root_list<Annotation>(doc, kAnnotationsKey, [&](const crdt::MapView& map) {
        const std::string* color = view_text(map, key::kColor);
        return Annotation{text_or_empty(map, key::kId), resolve_page(map, plan), read_geom(map),
                          color ? parse_anno_color(*color) : AnnoColor::Yellow, text_or_empty(map, key::kAuthor)};
    });
}

std::vector<Comment> read_comments(const crdt::Document& doc, const PlanIndex& plan) {
    auto comments = read_root_list<Comment>(doc, kCommentsKey, [&](const crdt::MapView& map) {
        Comment c;
        c.id = text_or_empty(map, key::kId);
        c.page = resolve_page(map, plan);
        c.author = text_or_empty(map, key::kAuthor);
        c.body = text_or_empty(map, key::kBody);
        c.replies = read_replies(doc, map, c.id);
        if (const std::string* anno = view_text(map, key::kAnno)) c.anno = *anno;
        c.created = view_int(map, key::kCreated).value_or(0);
        c.resolved = view_flag(map, key::kResolved).value_or(false);
        return c;
    });
    auto by_created = [](const Comment& a, const Comment& b) { return a.created < b.created; };
    if (std::is_sorted(comments.begin(), comments.end(), by_created)) return comments;
    // Sort positions rather than the records, then move each record once.
    std::vector<std::pair<std::int64_t, std::uint32_t>> order(comments.size());
    for (std::size_t i = 0; i < comments.size(); ++i)
        order[i] = {comments[i].created, static_cast<std::uint32_t>(i)};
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
        s.page = resolve_page(map, plan);
        s.x = number_or(map, key::kX, 0.0);
        s.y = number_or(map, key::kY, 0.0);
        s.w = number_or(map, key::kW, kDefaultSignatureWidth);
        s.h = number_or(map, key::kH, kDefaultSignatureHeight);
        s.signer = text_or_empty(map, key::kSigner);
        s.date = text_or_empty(map, key::kDate);
        const std::string* ink = view_text(map, key::kInk);
        if (ink && *ink == kInkDrawn) s.strokes = parse_strokes(text_or_empty(map, key::kStrokes));
        return s;
    });
}

std::vector<Annotation> read_annotations(const crdt::Document& doc) {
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
