#include "document/projections.h"

#include <algorithm>
#include <unordered_set>

#include "document/point_text.h"
#include "document/schema.h"

namespace pdf_viewer::document {
namespace {

// The stored "page" (1 when absent or negative), replaced by the position of
// "page-id" when that entry is still in the plan.
std::uint64_t resolve_page(const crdt::Document& doc, crdt::ObjId map, const PlanIndex& plan) {
    if (auto page_id = get_text(doc, map, key::kPageId))
        if (auto position = plan.position_of(*page_id)) return *position;
    const std::int64_t page = get_int(doc, map, key::kPage).value_or(1);
    return page < 0 ? 1 : static_cast<std::uint64_t>(page);
}

std::string text_or_empty(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    return get_text(doc, map, k).value_or(std::string());
}

double number_or(const crdt::Document& doc, crdt::ObjId map, std::string_view k, double fallback) {
    return get_number(doc, map, k).value_or(fallback);
}

AnnoGeom read_geom(const crdt::Document& doc, crdt::ObjId map) {
    auto kind = get_text(doc, map, key::kKind);
    if (kind == kKindHighlight)
        return HighlightGeom{number_or(doc, map, key::kX, 0.0), number_or(doc, map, key::kY, 0.0),
                             number_or(doc, map, key::kW, 0.0), number_or(doc, map, key::kH, 0.0)};
    if (kind == kKindInk) return InkGeom{parse_points(text_or_empty(doc, map, key::kPoints))};
    return NoteGeom{number_or(doc, map, key::kX, 0.0), number_or(doc, map, key::kY, 0.0)};
}

std::vector<Reply> read_replies(const crdt::Document& doc, crdt::ObjId comment,
                                const std::string& comment_id) {
    std::vector<Reply> replies;
    auto list = find_list(doc, comment, key::kReplies);
    if (!list) return replies;
    std::unordered_set<std::string> seen;
    const std::size_t n = doc.length(*list);
    for (std::size_t i = 0; i < n; ++i) {
        auto map = map_at(doc, *list, i);
        if (!map) continue;
        std::string id = get_text(doc, *map, key::kId)
                             .value_or(std::string(kLegacyReplyPrefix) + comment_id + ":" +
                                       doc.object_id_text(*map));
        if (!seen.insert(id).second) continue;
        replies.push_back(Reply{std::move(id), text_or_empty(doc, *map, key::kAuthor),
                                text_or_empty(doc, *map, key::kBody)});
    }
    return replies;
}

// Calls read(map) for every map element of a root list.
template <class Record, class Read>
std::vector<Record> read_root_list(const crdt::Document& doc, std::string_view root_key, Read read) {
    std::vector<Record> out;
    auto list = find_list(doc, crdt::kRoot, root_key);
    if (!list) return out;
    const std::size_t n = doc.length(*list);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (auto map = map_at(doc, *list, i)) out.push_back(read(*map));
    return out;
}

}  // namespace

std::vector<Annotation> read_annotations(const crdt::Document& doc, const PlanIndex& plan) {
    return read_root_list<Annotation>(doc, kAnnotationsKey, [&](crdt::ObjId map) {
        return Annotation{text_or_empty(doc, map, key::kId), resolve_page(doc, map, plan),
                          read_geom(doc, map),
                          parse_anno_color(text_or_empty(doc, map, key::kColor)),
                          text_or_empty(doc, map, key::kAuthor)};
    });
}

std::vector<Comment> read_comments(const crdt::Document& doc, const PlanIndex& plan) {
    auto comments = read_root_list<Comment>(doc, kCommentsKey, [&](crdt::ObjId map) {
        Comment c;
        c.id = text_or_empty(doc, map, key::kId);
        c.page = resolve_page(doc, map, plan);
        c.author = text_or_empty(doc, map, key::kAuthor);
        c.body = text_or_empty(doc, map, key::kBody);
        c.replies = read_replies(doc, map, c.id);
        c.anno = get_text(doc, map, key::kAnno);
        c.created = get_int(doc, map, key::kCreated).value_or(0);
        c.resolved = get_flag(doc, map, key::kResolved).value_or(false);
        return c;
    });
    std::stable_sort(comments.begin(), comments.end(),
                     [](const Comment& a, const Comment& b) { return a.created < b.created; });
    return comments;
}

std::vector<Signature> read_signatures(const crdt::Document& doc, const PlanIndex& plan) {
    return read_root_list<Signature>(doc, kSignaturesKey, [&](crdt::ObjId map) {
        Signature s;
        s.id = text_or_empty(doc, map, key::kId);
        s.page = resolve_page(doc, map, plan);
        s.x = number_or(doc, map, key::kX, 0.0);
        s.y = number_or(doc, map, key::kY, 0.0);
        s.w = number_or(doc, map, key::kW, kDefaultSignatureWidth);
        s.h = number_or(doc, map, key::kH, kDefaultSignatureHeight);
        s.signer = text_or_empty(doc, map, key::kSigner);
        s.date = text_or_empty(doc, map, key::kDate);
        if (get_text(doc, map, key::kInk) == kInkDrawn)
            s.strokes = parse_strokes(text_or_empty(doc, map, key::kStrokes));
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
