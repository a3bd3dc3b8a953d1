// The document resource and its actions: paging, zoom, panels, find, the
// file operations, and adding a note or a typed signature on the current page.

#include <algorithm>

#include <fmt/format.h>

#include "actions/addresses.h"
#include "actions/encoded_operations.h"
#include "actions/resource_builders.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::actions {
namespace {

using kesa_actions::ActionArgs;
using kesa_actions::ActionParameter;
using kesa_actions::ActionSpec;
using kesa_actions::Operation;
namespace doc = pdf_viewer::document;

// The default contract, built from ActionContract's default member values, used by every view
// action except the two fits.
constexpr kesa_actions::ActionContract kViewChange{};
// A fit is a standing mode: the view keeps fitting as the window resizes.
constexpr kesa_actions::ActionContract kStandingViewChange{.local_view = true, .one_shot = false};

// Where notes and signatures added from outside go: down the page's left
// margin and up its lower right corner, one step per item already there.
constexpr double kMargin = 36.0;
// Notes step downward from the top margin. On a 792-unit page, (792 − 72) / 32 gives 22 slots, so
// the 23rd note on a page wraps back to slot 0.
constexpr double kNoteStep = 32.0;
constexpr double kSignatureStep = 64.0;

// Shared by the actions that add items to the current page when there are no pages.
const kesa_actions::Unavailable kNoDocument{"no_document", "No document is open"};

ActionSpec view(std::string id, std::string label, std::string_view operation,
                kesa_actions::ActionContract contract = kViewChange) {
    return ActionSpec::fixed(std::move(id), std::move(label), view_operation(operation)).with_contract(contract);
}

ActionParameter path_parameter() {
    return ActionParameter{.name = "path",
                           .kind = kesa_actions::ParameterKind::File,
                           .label = "File",
                           .hint = "Filesystem path; omit to use the system picker",
                           .description = "optional absolute path",
                           .optional = true};
}

// "Open" or "SaveAs" with the "path" argument; an empty one asks with a picker.
ActionSpec file_action(std::string id, std::string label, std::string_view operation) {
    // The lambda captures `operation` as a string_view; the callers pass string literals, so the
    // view stays valid for as long as the action lives.
    return ActionSpec::encoded(std::move(id), std::move(label),
                               [operation](const ActionArgs& args) {
                                   std::optional<std::string> path = args.text("path");
                                   // An empty path is made absent, so it encodes as JSON null
                                   // exactly as an omitted argument does, and the application asks
                                   // with a picker.
                                   if (path && path->empty()) path.reset();
                                   return kesa_actions::enforce_operation_type(file_operation(operation, path),
                                                                               kViewOperationType);
                               })
        .with_parameter(path_parameter())
        .destructive();
}

// What a new note or signature on the current page is made from; copied
// into the encoders, so they do not keep the whole snapshot.
struct NewItems {
    std::uint64_t page = 1;
    std::string author;
    std::string color;
    std::string today;
    double page_width = 0.0, page_height = 0.0;
    std::size_t notes_here = 0, signatures_here = 0;
    // Starts at 100, so with no comments at all the first new note gets the ordering value 101.
    std::int64_t last_created = 100;  // the latest thread's ordering value
};

NewItems new_items(const ViewSnapshot& s) {
    // Aggregate initialisation follows field order, so the trailing 0, 0, 100 seed the two
    // counters and last_created.
    NewItems n{s.current_page, s.author, s.marker_color, s.today, s.page_width, s.page_height, 0, 0, 100};
    for (const doc::Annotation& a : s.review.annotations)
        if (a.page == s.current_page && std::holds_alternative<doc::NoteGeom>(a.geom)) ++n.notes_here;
    for (const doc::Signature& sig : s.review.signatures)
        if (sig.page == s.current_page) ++n.signatures_here;
    // The ordering value is taken over comments on every page, so a new note always sorts after
    // all existing threads.
    for (const doc::Comment& c : s.review.comments) n.last_created = std::max(n.last_created, c.created);
    return n;
}

// How many steps fit down a length, at least one.
std::size_t steps_in(double length, double step) {
    // For example, length 792 with step 32 gives 22. Any length shorter than the margins plus one
    // step gives 1, so the modulo in the callers never divides by zero.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::max(length - 2 * kMargin, 0.0) / step));
}

doc::PdfViewerAction new_note(const NewItems& n, std::string body) {
    // For example, with 3 notes already here on a tall page, the slot is 3 and y = 36 + 3 × 32 =
    // 132.
    const std::size_t slot = n.notes_here % steps_in(n.page_height, kNoteStep);
    return doc::CreateNote{.anno_id = base::uuid_v4(),
                           .comment_id = base::uuid_v4(),
                           .page = n.page,
                           .x = kMargin,
                           .y = kMargin + kNoteStep * static_cast<double>(slot),
                           .color = n.color,
                           .author = n.author,
                           .created = n.last_created + 1,
                           .body = std::move(body),
                           .date = n.today.empty() ? std::nullopt : std::optional<std::string>(n.today)};
}

// A blank signer signs as the current author.
doc::PdfViewerAction new_typed_signature(const NewItems& n, std::string signer) {
    // An empty signer also falls back, since find_first_not_of on an empty string returns npos.
    if (signer.find_first_not_of(" \t\r\n") == std::string::npos) signer = n.author;
    const double w = doc::kDefaultSignatureWidth, h = doc::kDefaultSignatureHeight;
    // The signature's own height is taken out of the usable length, so every slot leaves room for
    // the whole signature.
    const std::size_t slot = n.signatures_here % steps_in(n.page_height - h, kSignatureStep);
    // Slots climb upward from the lower margin. With no page open the page height is 0, which
    // makes y negative; it is clamped below.
    const double y = n.page_height - h - kMargin - kSignatureStep * static_cast<double>(slot);
    return doc::AddSignature{.id = base::uuid_v4(),
                             .page = n.page,
                             .x = std::max(n.page_width - w - kMargin, 0.0),
                             .y = std::max(y, 0.0),
                             .w = w,
                             .h = h,
                             .signer = std::move(signer),
                             .date = n.today,
                             .strokes = std::nullopt};
}

using NewItem = doc::PdfViewerAction (*)(const NewItems&, std::string);

// An action on the current page that its text argument "value" completes.
ActionSpec on_current_page(const ViewSnapshot& s, std::string id, std::string label, ActionParameter parameter,
                           NewItem build) {
    ActionSpec action = ActionSpec::encoded(std::move(id), std::move(label),
                                          [items = new_items(s), build](const ActionArgs& args) -> base::Result<Operation> {
                                              // A missing argument becomes an empty string: an
                                              // empty note body is accepted as is, while a blank
                                              // signer falls back to the author.
                                              return typed_operation(build(items, args.text("value").value_or("")));
                                          })
                          .with_parameter(std::move(parameter));
    // The action is still published, but marked unavailable with the no-document reason.
    if (s.page_count == 0) action.unavailable(kNoDocument);
    return action;
}

}  // namespace

kesa_actions::Resource document_resource(const ViewSnapshot& s) {
    kesa_actions::Resource d{"pdf.document", document_address(s.doc), s.title, {}, {}};
    ActionSpec previous = view("previous-page", "Previous page", "PreviousPage");
    // Checking current_page < 2 covers page 1 and also a current page of 0.
    if (s.current_page < 2) previous.unavailable({"first_page", "Already at the first page"});
    ActionSpec next = view("next-page", "Next page", "NextPage");
    // With no pages, page_count is 0, so next is unavailable even when current_page is 1.
    if (s.current_page >= s.page_count) next.unavailable({"last_page", "Already at the last page"});
    d.with_action(std::move(previous)).with_action(std::move(next));
    d.with_action(view("zoom-in", "Zoom in", "ZoomIn")).with_action(view("zoom-out", "Zoom out", "ZoomOut"));
    d.with_action(view("fit-page", "Fit page", "FitPage", kStandingViewChange));
    d.with_action(view("fit-width", "Fit width", "FitWidth", kStandingViewChange));
    d.with_action(view("toggle-sidebar", "Toggle sidebar", "ToggleSidebar"));
    d.with_action(view("toggle-pages", "Toggle page thumbnails", "ToggleRail"));
    d.with_action(view("find", "Find in document", "OpenSearch"));
    d.with_action(file_action("open", "Open PDF", "Open"));
    // Both file actions are marked destructive, since opening or saving replaces what is shown or
    // written.
    d.with_action(file_action("save-as", "Save annotated PDF", "SaveAs"));
    d.with_action(on_current_page(s, "add-note", "Add note",
                                  ActionParameter{.name = "value", .label = "Note", .hint = "your note…", .description = "the note's text"}, new_note));
    d.with_action(on_current_page(
        s, "add-typed-signature", "Add typed signature",
        ActionParameter{.name = "value",
                        .label = "Signer",
                        .hint = "signer name (leave blank to use the current author)…",
                        .description = "the name the signature shows",
                        .optional = true},
        new_typed_signature));
    return d;
}

}  // namespace pdf_viewer::actions
