#pragma once
// Internal to apply_action: the per-variant steps, split by the part of the
// document they write.

#include "document/review_action.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::document::apply {

// Page plan (apply_page_plan.cpp).
void duplicate_page(crdt::Document& doc, const DuplicatePagePlan& a);
void import_pages(crdt::Document& doc, const ImportPages& a);
void delete_page(crdt::Document& doc, const DeletePagePlan& a);
void move_page(crdt::Document& doc, const MovePagePlan& a);

// Review items (apply_review_items.cpp).
void add_annotation(crdt::Document& doc, const AddAnnotation& a);
void set_annotation_color(crdt::Document& doc, const SetAnnotationColor& a);
void set_annotation_position(crdt::Document& doc, const SetAnnotationPosition& a);
void delete_annotation(crdt::Document& doc, const DeleteAnnotation& a);
void create_note(crdt::Document& doc, const CreateNote& a);
void set_comment_body(crdt::Document& doc, const SetCommentBody& a);
void set_comment_resolved(crdt::Document& doc, const SetCommentResolved& a);
void add_reply(crdt::Document& doc, const AddReply& a);
void delete_comment(crdt::Document& doc, const DeleteComment& a);
void add_signature(crdt::Document& doc, const AddSignature& a);
void delete_signature(crdt::Document& doc, const DeleteSignature& a);

// Deletes, from the last index down, every map of `list` whose text under
// `k` equals `value`.
void delete_maps_where(crdt::Document& doc, crdt::ObjId list, std::string_view k, std::string_view value);

}  // namespace pdf_viewer::document::apply
