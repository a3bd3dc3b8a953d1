// Review-item actions: annotations, note threads with replies, signatures.

#include "document/anno_color.h"
#include "document/apply_steps.h"
#include "document/page_plan.h"
#include "document/point_text.h"
#include "document/projections.h"
#include "document/schema.h"
#include "platform/base/text.h"

namespace pdf_viewer::document::apply {
namespace {

// A refused scalar put skips that key only; the action goes on.
void put(crdt::Document& doc, crdt::ObjId map, std::string_view k, crdt::Scalar value) {
    (void)doc.put(map, k, std::move(value));
}

// Inserting at the current length puts the new map at the end of the list. A failed insert comes
// back as an error, and every caller then drops the rest of its action.
base::Result<crdt::ObjId> append_map(crdt::Document& doc, crdt::ObjId list) {
    return doc.insert_object(list, doc.length(list), crdt::ObjKind::Map);
}

// "page" as stored, and "page-id" when the plan has an entry at that position.
void put_page(crdt::Document& doc, crdt::ObjId map, std::uint64_t page) {
    // The page number is always written. "page-id" is written only when page_id_at finds a plan
    // entry at that position, so an item placed past the plan's end keeps just its number.
    put(doc, map, key::kPage, static_cast<std::int64_t>(page));
    if (auto page_id = page_id_at(doc, page)) put(doc, map, key::kPageId, std::move(*page_id));
}

// A thread's or reply's date when the action carries one; a blank one is
// no date.
void put_date(crdt::Document& doc, crdt::ObjId map, const std::optional<std::string>& date) {
    // An absent or blank date leaves the key unwritten rather than storing empty text.
    if (date && !base::is_blank(*date)) put(doc, map, key::kDate, *date);
}

// Normalises through the enum, so any unknown or miscased name is stored as yellow. For example,
// "pink" gives "pink", while "Pink", "red" and "" all give "yellow".
std::string canonical_color(std::string_view name) {
    return std::string(anno_color_name(parse_anno_color(name)));
}

// Finds the map with `id` in a root list, creating the list when missing.
std::optional<crdt::ObjId> find_item(crdt::Document& doc, std::string_view root_key, std::string_view id) {
    // Even a lookup may write here, because ensure_root_list creates a missing root list.
    auto list = ensure_root_list(doc, root_key);
    if (!list) return std::nullopt;
    // With no map carrying the id, nothing is returned and the setters that use this become
    // no-ops.
    auto index = find_by_id(doc, *list, id);
    if (!index) return std::nullopt;
    return map_at(doc, *list, *index);
}

// Removes only the map at the index find_by_id reports. Any further map carrying the same id
// stays.
void delete_item(crdt::Document& doc, std::string_view root_key, std::string_view id) {
    auto list = ensure_root_list(doc, root_key);
    if (!list) return;
    if (auto index = find_by_id(doc, *list, id)) (void)doc.delete_at(*list, *index);
}

}  // namespace

// Appends a fresh map. It writes the id, page, kind, canonical colour and author, then the
// geometry keys of the kind. Each put may be refused on its own without stopping the others.
void add_annotation(crdt::Document& doc, const AddAnnotation& a) {
    auto list = ensure_root_list(doc, kAnnotationsKey);
    if (!list) return;
    auto map = append_map(doc, *list);
    if (!map) return;
    put(doc, *map, key::kId, a.id);
    put_page(doc, *map, a.page);
    // Any geometry that is neither a highlight nor ink is recorded as a note.
    std::string_view kind = std::holds_alternative<HighlightGeom>(a.geom) ? kKindHighlight
                            : std::holds_alternative<InkGeom>(a.geom)     ? kKindInk
                                                                          : kKindNote;
    put(doc, *map, key::kKind, std::string(kind));
    put(doc, *map, key::kColor, canonical_color(a.color));
    put(doc, *map, key::kAuthor, a.author);
    if (const auto* h = std::get_if<HighlightGeom>(&a.geom)) {
        put(doc, *map, key::kX, h->x);
        put(doc, *map, key::kY, h->y);
        put(doc, *map, key::kW, h->w);
        put(doc, *map, key::kH, h->h);
    } else if (const auto* ink = std::get_if<InkGeom>(&a.geom)) {
        // The whole point list is stored as one text value.
        put(doc, *map, key::kPoints, format_points(ink->points));
    } else if (const auto* note = std::get_if<NoteGeom>(&a.geom)) {
        put(doc, *map, key::kX, note->x);
        put(doc, *map, key::kY, note->y);
    }
}

void set_annotation_color(crdt::Document& doc, const SetAnnotationColor& a) {
    if (auto map = find_item(doc, kAnnotationsKey, a.id)) put(doc, *map, key::kColor, canonical_color(a.color));
}

void set_annotation_position(crdt::Document& doc, const SetAnnotationPosition& a) {
    auto map = find_item(doc, kAnnotationsKey, a.id);
    // Ink stores only its point list and has no x or y keys, so moving an ink annotation is a
    // no-op.
    if (!map || get_text(doc, *map, key::kKind) == kKindInk) return;  // ink has no anchor point
    put(doc, *map, key::kX, a.x);
    put(doc, *map, key::kY, a.y);
}

void delete_annotation(crdt::Document& doc, const DeleteAnnotation& a) {
    delete_item(doc, kAnnotationsKey, a.id);
    // Comments attached to the id go even when the annotation itself is gone:
    // a collaborator may have deleted the marker concurrently.
    auto comments = ensure_root_list(doc, kCommentsKey);
    if (!comments) return;
    // The index advances only when nothing was deleted, because a deletion at i shifts the next
    // comment into i. A refused delete returns at once; otherwise the loop would retry the same
    // index forever.
    std::size_t i = 0;
    while (i < doc.length(*comments)) {
        auto map = map_at(doc, *comments, i);
        if (map && get_text(doc, *map, key::kAnno) == a.id) {
            if (!doc.delete_at(*comments, i)) return;
            continue;
        }
        ++i;
    }
}

void create_note(crdt::Document& doc, const CreateNote& a) {
    // The marker is written first. If the comment map then cannot be appended, the note annotation
    // stays without a thread.
    add_annotation(doc, AddAnnotation{a.anno_id, a.page, NoteGeom{a.x, a.y}, a.color, a.author});
    auto comments = ensure_root_list(doc, kCommentsKey);
    if (!comments) return;
    auto map = append_map(doc, *comments);
    if (!map) return;
    put(doc, *map, key::kId, a.comment_id);
    put(doc, *map, key::kAnno, a.anno_id);
    put_page(doc, *map, a.page);
    put(doc, *map, key::kAuthor, a.author);
    put(doc, *map, key::kBody, a.body);
    put(doc, *map, key::kCreated, a.created);
    put_date(doc, *map, a.date);
    // New threads start unresolved and with an empty replies list, so add_reply normally finds the
    // list already there.
    put(doc, *map, key::kResolved, false);
    (void)doc.put_object(*map, key::kReplies, crdt::ObjKind::List);
}

void set_comment_body(crdt::Document& doc, const SetCommentBody& a) {
    if (auto map = find_item(doc, kCommentsKey, a.id)) put(doc, *map, key::kBody, a.body);
}

void set_comment_resolved(crdt::Document& doc, const SetCommentResolved& a) {
    if (auto map = find_item(doc, kCommentsKey, a.id)) put(doc, *map, key::kResolved, a.resolved);
}

void add_reply(crdt::Document& doc, const AddReply& a) {
    // Blank reply ids are refused. A reply id already present in the thread also makes the action
    // a no-op.
    if (base::is_blank(a.id)) return;
    auto comment = find_item(doc, kCommentsKey, a.comment_id);
    if (!comment) return;
    auto replies = find_list(doc, *comment, key::kReplies);
    // Creates the replies list for a comment map that was written without one.
    if (!replies) {
        auto created = doc.put_object(*comment, key::kReplies, crdt::ObjKind::List);
        if (!created) return;
        replies = *created;
    }
    if (find_by_id(doc, *replies, a.id)) return;
    auto map = append_map(doc, *replies);
    if (!map) return;
    put(doc, *map, key::kId, a.id);
    put(doc, *map, key::kAuthor, a.author);
    put(doc, *map, key::kBody, a.body);
    put_date(doc, *map, a.date);
}

void delete_comment(crdt::Document& doc, const DeleteComment& a) {
    // Deleting a note's thread deletes its marker and every thread on it. The
    // first comment in projection order decides; pages are not needed here.
    for (const auto& comment : read_comments(doc, PlanIndex())) {
        if (comment.id != a.id) continue;
        if (comment.anno) delete_annotation(doc, DeleteAnnotation{*comment.anno});
        break;
    }
    // This covers threads without a marker. When the thread was already removed above, it finds no
    // map or removes another map still carrying the id.
    delete_item(doc, kCommentsKey, a.id);
}

void add_signature(crdt::Document& doc, const AddSignature& a) {
    auto list = ensure_root_list(doc, kSignaturesKey);
    if (!list) return;
    auto map = append_map(doc, *list);
    if (!map) return;
    put(doc, *map, key::kId, a.id);
    put_page(doc, *map, a.page);
    put(doc, *map, key::kX, a.x);
    put(doc, *map, key::kY, a.y);
    put(doc, *map, key::kW, a.w);
    put(doc, *map, key::kH, a.h);
    put(doc, *map, key::kSigner, a.signer);
    put(doc, *map, key::kDate, a.date);
    // Drawn signatures store their strokes as text. Typed ones store only the ink kind and no
    // strokes key.
    if (a.strokes) {
        put(doc, *map, key::kInk, std::string(kInkDrawn));
        put(doc, *map, key::kStrokes, format_strokes(*a.strokes));
    } else {
        put(doc, *map, key::kInk, std::string(kInkTyped));
    }
}

void delete_signature(crdt::Document& doc, const DeleteSignature& a) { delete_item(doc, kSignaturesKey, a.id); }

}  // namespace pdf_viewer::document::apply
