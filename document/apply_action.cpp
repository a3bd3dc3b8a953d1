/*
 * Dispatches one PdfViewerAction to the apply step for the alternative it holds. std::visit picks
 * the matching overload of the Apply visitor, which forwards the document reference and the action
 * to the function in the apply namespace that writes that part of the document.
 */
#include "document/apply_action.h"

#include "document/apply_steps.h"

namespace pdf_viewer::document {
namespace {

// Holds the document by reference for a single visit. Each overload only forwards, so the write
// rules live in the apply steps. An alternative added to the variant without an overload here
// fails to compile at std::visit.
struct Apply {
    crdt::Document& doc;
    void operator()(const DuplicatePagePlan& a) const { apply::duplicate_page(doc, a); }
    void operator()(const ImportPages& a) const { apply::import_pages(doc, a); }
    void operator()(const DeletePagePlan& a) const { apply::delete_page(doc, a); }
    void operator()(const MovePagePlan& a) const { apply::move_page(doc, a); }
    void operator()(const AddAnnotation& a) const { apply::add_annotation(doc, a); }
    void operator()(const SetAnnotationColor& a) const { apply::set_annotation_color(doc, a); }
    void operator()(const SetAnnotationPosition& a) const { apply::set_annotation_position(doc, a); }
    void operator()(const DeleteAnnotation& a) const { apply::delete_annotation(doc, a); }
    void operator()(const CreateNote& a) const { apply::create_note(doc, a); }
    void operator()(const SetCommentBody& a) const { apply::set_comment_body(doc, a); }
    void operator()(const SetCommentResolved& a) const { apply::set_comment_resolved(doc, a); }
    void operator()(const AddReply& a) const { apply::add_reply(doc, a); }
    void operator()(const DeleteComment& a) const { apply::delete_comment(doc, a); }
    void operator()(const AddSignature& a) const { apply::add_signature(doc, a); }
    void operator()(const DeleteSignature& a) const { apply::delete_signature(doc, a); }
};

}  // namespace

void apply_action(crdt::Document& doc, const PdfViewerAction& action) { std::visit(Apply{doc}, action); }

}  // namespace pdf_viewer::document
