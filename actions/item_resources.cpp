// The resources inside a document: pages, outline entries, the search and
// its results, annotations, comments, replies and signatures.

#include <fmt/format.h>

#include "actions/addresses.h"
#include "actions/encoded_operations.h"
#include "actions/resource_builders.h"
#include "document/anno_color.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::actions {
namespace {

using kesa_actions::ActionParameter;
using kesa_actions::ActionSpec;
using kesa_actions::Resource;
namespace doc = pdf_viewer::document;

// The limit used for comment and reply labels, counted in characters rather than bytes.
constexpr std::size_t kExcerptChars = 48;
// A copy of a page gets an entry id of this prefix, as the page rail's does.
constexpr std::string_view kDuplicatePrefix = "page-";

// What every go-to carries: a local view change that takes effect once.
constexpr kesa_actions::ActionContract kViewChange{};

// Page numbers here are 1-based, as go_to_page_operation expects.
ActionSpec go_to(std::string id, std::string label, std::uint64_t page) {
    return ActionSpec::fixed(std::move(id), std::move(label), go_to_page_operation(page)).with_contract(kViewChange);
}

// The operation is fixed when the resource is built, so these actions take no arguments.
ActionSpec typed(std::string id, std::string label, const doc::PdfViewerAction& action) {
    return ActionSpec::fixed(std::move(id), std::move(label), typed_operation(action));
}

ActionParameter text_parameter(std::string label, std::string hint, std::string description) {
    return ActionParameter{
        .name = "value", .label = std::move(label), .hint = std::move(hint), .description = std::move(description)};
}

// An action whose text argument "value" completes a typed action.
template <class Build>
ActionSpec typed_with_text(std::string id, std::string label, ActionParameter parameter, Build build) {
    // TRY returns the builder's error unchanged, so refused input such as a blank reply never
    // becomes an operation.
    return ActionSpec::encoded(std::move(id), std::move(label),
                               [build](const kesa_actions::ActionArgs& args) -> base::Result<kesa_actions::Operation> {
                                   doc::PdfViewerAction action = TRY(build(args.text("value").value_or("")));
                                   return typed_operation(action);
                               })
        .with_parameter(std::move(parameter));
}

// The input is lower-cased byte by byte and compared with each name, so "Yellow" matches a
// lower-case "yellow" entry and the stored spelling is returned. Surrounding spaces are not
// trimmed, so " blue" fails on the length check.
base::Result<std::string> colour_name(std::string_view text) {
    for (std::size_t i = 0; i < doc::kAnnoColorNames.size(); ++i) {
        const std::string_view name = doc::kAnnoColorNames[i];
        if (text.size() != name.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size(); ++c)
            same = same && std::tolower(static_cast<unsigned char>(text[c])) == name[c];
        if (same) return std::string(name);
    }
    return base::fail(base::ErrorKind::Refused, "unknown colour “{}”; choose yellow, green, pink, blue or purple",
                      text);
}

}  // namespace

// Collapses runs of space, newline, CR and tab into single spaces and counts UTF-8 lead bytes as
// characters. Text cut short gets "…", which does not count toward the limit. With limit 5, "hello
// world" gives "hello…", while "hello" alone comes back unchanged.
std::string label_excerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t chars = 0;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            space = !out.empty();
            continue;
        }
        if ((c & 0xc0) != 0x80) {
            if (chars + (space ? 1 : 0) >= limit) return out + "…";
            if (space) out += ' ', ++chars, space = false;
            ++chars;
        }
        out += text[i];
    }
    return out;
}

Resource page_resource(const ViewSnapshot& s, std::size_t index) {
    // `index` must be below plan.size(); it is used without a check.
    const doc::PagePlanEntry& entry = s.plan[index];
    const std::uint64_t number = index + 1;
    // The address uses the plan entry id rather than the page number, so a page's address does not
    // depend on its current position.
    Resource page{"pdf.page", page_address(s.doc, entry.id), fmt::format("Page {}", number), {}, {}};
    page.with_action(go_to("open", "Go to page", number));
    // The copy's entry id is the prefix plus a fresh UUID made when the resource is built; the
    // source page and imported flag are copied from the original.
    page.with_action(typed("duplicate", "Duplicate page",
                           doc::DuplicatePagePlan{entry.id, std::string(kDuplicatePrefix) + base::uuid_v4(),
                                                  entry.source_page, entry.imported}));
    // Delete is only offered while at least two pages remain, so the last page cannot be deleted
    // from here.
    if (s.plan.size() >= 2) page.with_action(typed("delete", "Delete page", doc::DeletePagePlan{entry.id}).destructive());
    if (index >= 1) {
        std::optional<std::string> after;
        // The target is the entry two places up, so placing the page after it moves the page up
        // one. For example, the page at index 3 goes after index 1. From index 1 there is no such
        // entry and the field stays empty.
        if (index >= 2) after = s.plan[index - 2].id;
        page.with_action(typed("move-up", "Move page up", doc::MovePagePlan{entry.id, after}));
    }
    if (index + 1 < s.plan.size())
        page.with_action(typed("move-down", "Move page down", doc::MovePagePlan{entry.id, s.plan[index + 1].id}));
    return page;
}

Resource outline_resource(const ViewSnapshot& s, std::size_t position) {
    // `position` is used without a bounds check; it doubles as the outline address part.
    const engine::OutlineEntry& entry = s.outline[position];
    return Resource{"pdf.outline-item", outline_address(s.doc, position), entry.title, {}, {}}.with_action(
        go_to("open", fmt::format("Go to page {}", entry.page), entry.page));
}

Resource search_result_resource(const ViewSnapshot& s, std::size_t index) {
    const std::uint64_t page = s.search.hit_pages[index];
    // The target carries the query and its flags along with the index and page, so the operation
    // names the hit within that exact search rather than by page alone.
    const SearchResultTarget target{s.search.query, s.search.whole_word, s.search.case_sensitive, index, page};
    // The address uses the normalised key, while the label counts matches from 1.
    return Resource{"pdf.search-result", search_result_address(s.doc, s.search.key, index, page),
                    fmt::format("Match {} · page {}", index + 1, page), {}, {}}
        .with_action(ActionSpec::fixed("open", "Go to match", go_to_search_result_operation(target))
                         .with_contract(kViewChange));
}

Resource search_resource(const ViewSnapshot& s) {
    Resource search{"pdf.search", search_address(s.doc), fmt::format("Find results for “{}”", s.search.query), {}, {}};
    // Results become children in hit order, so child i is hit i.
    for (std::size_t i = 0; i < s.search.hit_pages.size(); ++i) search.with_child(search_result_resource(s, i));
    return search;
}

Resource reply_resource(const doc::Comment& comment, const doc::Reply& reply) {
    return Resource{"pdf.reply", reply_address(comment.id, reply.id),
                    fmt::format("Reply — {}", label_excerpt(reply.body, kExcerptChars)), {}, {}}
        .with_action(go_to("open", "Go to reply", comment.page));
}

Resource comment_resource(const ViewSnapshot& s, const doc::Comment& c) {
    const std::string excerpt = label_excerpt(c.body, kExcerptChars);
    Resource comment{"pdf.comment", comment_address(c.id),
                     excerpt.empty() ? std::string("Comment") : fmt::format("Comment — {}", excerpt), {}, {}};
    comment.with_action(go_to("open", "Go to comment", c.page));
    comment.with_action(typed_with_text("edit", "Edit comment", text_parameter("Comment", "edit the comment…", "the comment's new text"),
                                        [id = c.id](std::string body) -> base::Result<doc::PdfViewerAction> {
                                            // Editing accepts any text, including an empty body,
                                            // unlike replying.
                                            return doc::SetCommentBody{id, std::move(body)};
                                        }));
    comment.with_action(typed_with_text(
        "reply", "Reply", text_parameter("Reply", "your reply…", "the reply's text"),
        [id = c.id, author = s.author, today = s.today](std::string body) -> base::Result<doc::PdfViewerAction> {
            // A body that is empty or only white space is refused.
            if (body.find_first_not_of(" \t\r\n") == std::string::npos)
                return base::fail(base::ErrorKind::Refused, "a reply needs some text");
            std::optional<std::string> date;
            // An empty date string is sent as no date at all.
            if (!today.empty()) date = today;
            // Each invocation gets a fresh reply id, while the author and date are those captured
            // when the resource was built.
            return doc::AddReply{id, base::uuid_v4(), author, std::move(body), std::move(date)};
        }));
    // The label shows the action the comment's current state allows, and the action sets the
    // opposite state.
    comment.with_action(typed("toggle-resolved", c.resolved ? "Reopen" : "Resolve",
                              doc::SetCommentResolved{c.id, !c.resolved}));
    comment.with_action(typed("delete", "Delete comment", doc::DeleteComment{c.id}));
    for (const doc::Reply& r : c.replies) comment.with_child(reply_resource(c, r));
    return comment;
}

Resource annotation_resource(const ViewSnapshot& s, const doc::Annotation& a) {
    // Each geometry type supplies its own kName, so the label follows whichever alternative the
    // annotation holds.
    const std::string_view kind = std::visit([](const auto& geom) { return geom.kName; }, a.geom);
    Resource annotation{"pdf.annotation", annotation_address(a.id), fmt::format("{} · p.{}", kind, a.page), {}, {}};
    annotation.with_action(go_to("open", "Go to annotation", a.page));
    annotation.with_action(typed_with_text("change-color", "Change colour",
                                           text_parameter("Colour", "yellow, green, pink, blue, purple", "a colour name"),
                                           [id = a.id](std::string text) -> base::Result<doc::PdfViewerAction> {
                                               return doc::SetAnnotationColor{id, TRY(colour_name(text))};
                                           }));
    annotation.with_action(typed("delete", "Delete annotation", doc::DeleteAnnotation{a.id}));
    // A comment becomes a child only of the annotation whose id it names. Every annotation scans
    // all comments, so a comment naming no listed annotation appears under none of them.
    for (const doc::Comment& c : s.review.comments)
        if (c.anno == a.id) annotation.with_child(comment_resource(s, c));
    return annotation;
}

Resource signature_resource(const doc::Signature& sig) {
    // Signatures offer delete and go-to only, with delete listed first.
    return Resource{"pdf.signature", signature_address(sig.id),
                    fmt::format("Signature by {} · p.{}", sig.signer, sig.page), {}, {}}
        .with_action(typed("delete", "Delete signature", doc::DeleteSignature{sig.id}))
        .with_action(go_to("open", "Go to signature", sig.page));
}

}  // namespace pdf_viewer::actions
