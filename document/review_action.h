#pragma once
// The typed review actions: every change a user makes to the shared review is
// one PdfViewerAction. The variant order is the action's index in reports, and
// field order is the order of the JSON array form, so neither may change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/page_plan_entry.h"

namespace pdf_viewer::document {

// A point in page space: PDF points, origin at the page's top-left, y down.
struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

using Stroke = std::vector<Point>;

struct HighlightGeom {
    static constexpr std::string_view kName = "Highlight";
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    bool operator==(const HighlightGeom&) const = default;
};
struct InkGeom {
    static constexpr std::string_view kName = "Ink";
    std::vector<Point> points;
    bool operator==(const InkGeom&) const = default;
};
struct NoteGeom {
    static constexpr std::string_view kName = "Note";
    double x = 0.0, y = 0.0;
    bool operator==(const NoteGeom&) const = default;
};
using AnnoGeom = std::variant<HighlightGeom, InkGeom, NoteGeom>;

struct DuplicatePagePlan {
    static constexpr std::string_view kName = "DuplicatePagePlan";
    std::string id;      // plan entry to duplicate
    std::string new_id;  // id of the copy
    std::uint64_t source_page = 0;
    std::optional<ImportedPage> imported;  // the duplicated entry's source as the sender saw it
    bool operator==(const DuplicatePagePlan&) const = default;
};
struct ImportPages {
    static constexpr std::string_view kName = "ImportPages";
    std::optional<std::string> after_id;  // absent: append at the end
    std::vector<PagePlanEntry> pages;
    bool operator==(const ImportPages&) const = default;
};
struct DeletePagePlan {
    static constexpr std::string_view kName = "DeletePagePlan";
    std::string id;
    bool operator==(const DeletePagePlan&) const = default;
};
struct MovePagePlan {
    static constexpr std::string_view kName = "MovePagePlan";
    std::string id;
    std::optional<std::string> after_id;  // absent: move to the front
    bool operator==(const MovePagePlan&) const = default;
};
struct AddAnnotation {
    static constexpr std::string_view kName = "AddAnnotation";
    std::string id;
    std::uint64_t page = 0;  // 1-based plan position when the action was made
    AnnoGeom geom;
    std::string color;  // colour name, parsed on application
    std::string author;
    bool operator==(const AddAnnotation&) const = default;
};
struct SetAnnotationColor {
    static constexpr std::string_view kName = "SetAnnotationColor";
    std::string id;
    std::string color;
    bool operator==(const SetAnnotationColor&) const = default;
};
struct SetAnnotationPosition {
    static constexpr std::string_view kName = "SetAnnotationPosition";
    std::string id;
    double x = 0.0, y = 0.0;
    bool operator==(const SetAnnotationPosition&) const = default;
};
struct DeleteAnnotation {
    static constexpr std::string_view kName = "DeleteAnnotation";
    std::string id;
    bool operator==(const DeleteAnnotation&) const = default;
};
struct CreateNote {
    static constexpr std::string_view kName = "CreateNote";
    std::string anno_id;
    std::string comment_id;
    std::uint64_t page = 0;
    double x = 0.0, y = 0.0;
    std::string color;
    std::string author;
    std::int64_t created = 0;  // thread ordering value (the note counter)
    std::string body;
    // When the thread was started: YYYY-MM-DD (UTC) from this app, free text
    // from others. Added after the first release, so last, and absent from
    // older senders' actions (and from initialisers that predate it).
    std::optional<std::string> date = std::nullopt;
    bool operator==(const CreateNote&) const = default;
};
struct SetCommentBody {
    static constexpr std::string_view kName = "SetCommentBody";
    std::string id;
    std::string body;
    bool operator==(const SetCommentBody&) const = default;
};
struct SetCommentResolved {
    static constexpr std::string_view kName = "SetCommentResolved";
    std::string id;
    bool resolved = false;
    bool operator==(const SetCommentResolved&) const = default;
};
struct AddReply {
    static constexpr std::string_view kName = "AddReply";
    std::string comment_id;
    std::string id;
    std::string author;
    std::string body;
    std::optional<std::string> date = std::nullopt;  // as CreateNote's
    bool operator==(const AddReply&) const = default;
};
struct DeleteComment {
    static constexpr std::string_view kName = "DeleteComment";
    std::string id;
    bool operator==(const DeleteComment&) const = default;
};
struct AddSignature {
    static constexpr std::string_view kName = "AddSignature";
    std::string id;
    std::uint64_t page = 0;
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    std::string signer;
    std::string date;  // free text; the signing pad sends YYYY-MM-DD (UTC)
    std::optional<std::vector<Stroke>> strokes;  // absent for a typed signature
    bool operator==(const AddSignature&) const = default;
};
struct DeleteSignature {
    static constexpr std::string_view kName = "DeleteSignature";
    std::string id;
    bool operator==(const DeleteSignature&) const = default;
};

using PdfViewerAction =
    std::variant<DuplicatePagePlan, ImportPages, DeletePagePlan, MovePagePlan, AddAnnotation,
                 SetAnnotationColor, SetAnnotationPosition, DeleteAnnotation, CreateNote,
                 SetCommentBody, SetCommentResolved, AddReply, DeleteComment, AddSignature,
                 DeleteSignature>;

// The variant name of an action ("DeletePagePlan").
inline std::string_view action_name(const PdfViewerAction& action) {
    return std::visit([](const auto& a) { return std::decay_t<decltype(a)>::kName; }, action);
}

}  // namespace pdf_viewer::document
