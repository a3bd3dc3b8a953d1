#pragma once
// Forward declarations of the review document model's types.

#include <variant>

namespace crdt {
class Document;
}

namespace pdf_viewer::document {

struct ImportedPage;
struct PagePlanEntry;
struct Point;
struct HighlightGeom;
struct InkGeom;
struct NoteGeom;
struct Annotation;
struct Comment;
struct Reply;
struct Signature;
struct Projections;
class PlanIndex;
enum class AnnoColor;

}  // namespace pdf_viewer::document
