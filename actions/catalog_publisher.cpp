/*
 * Turns a CatalogInput into search-catalog records and upserts them. catalog_records emits a fixed
 * order: the document record, then each page, outline entry, annotation, comment followed by its
 * replies, signature and find hit. Each record's address comes from the address builders. Its
 * keywords are terms joined by NUL bytes, and its source name is the application's display name.
 * publish_catalog upserts in that same order and appends each stored address, so the caller knows
 * exactly which records landed before any failure.
 */
#include "actions/catalog_publisher.h"

#include <fmt/format.h>

#include "actions/addresses.h"
#include "actions/app_identity.h"
#include "document/anno_color.h"

namespace pdf_viewer::actions {
namespace {

using kesa_ui::SearchRecord;

// The verb each record carries: "find" only for the document record, "open" for every other
// record.
constexpr std::string_view kOpen = "open";
constexpr std::string_view kFind = "find";

// Terms are separated by a NUL byte rather than a space, so a multi-word term such as "save
// annotated PDF" stays one term. An empty term at the start adds no separator, but an empty term
// after a non-empty one still adds one.
std::string joined(std::initializer_list<std::string> terms) {
    std::string out;
    for (const std::string& term : terms) {
        if (!out.empty()) out += '\0';
        out += term;
    }
    return out;
}

std::string page_term(std::uint64_t page) { return fmt::format("page {}", page); }

// The page's text with white space runs as single spaces, cut to its first
// `limit` characters.
std::string excerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t chars = 0;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // NUL is treated as white space as well, so page text can never insert the keyword
        // separator. Leading white space is dropped because `space` is only set once `out` has
        // content; trailing white space is dropped because a pending space is only written before
        // the next character.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) {
            space = !out.empty();
            continue;
        }
        // Only UTF-8 lead bytes are counted; continuation bytes (10xxxxxx) are appended uncounted,
        // so a multi-byte character is never split. Example with limit 3 and "ab  cd": after "ab"
        // chars is 2 and a space is pending, so at 'c' 2+1 >= 3 breaks and the result is "ab".
        const bool starts_char = (c & 0xc0) != 0x80;
        if (starts_char) {
            if (chars + (space ? 1 : 0) >= limit) break;
            if (space) {
                out += ' ';
                ++chars;
                space = false;
            }
            ++chars;
        }
        out += text[i];
    }
    return out;
}

// The trailing field (the action label) is left empty here; only the document record fills it in
// afterwards.
SearchRecord record(std::string address, std::string title, std::string subtitle, std::string keywords,
                    std::string_view verb) {
    return {std::move(address), std::move(title), std::move(subtitle), std::move(keywords),
            std::string(kAppDisplayName), std::string(verb), {}};
}

// Any geometry other than a highlight or ink, including a note, gets the label "Note".
std::string_view kind_label(const document::AnnoGeom& geom) {
    if (std::holds_alternative<document::HighlightGeom>(geom)) return "Highlight";
    if (std::holds_alternative<document::InkGeom>(geom)) return "Ink";
    return "Note";
}

void add_review(const CatalogInput& in, std::vector<SearchRecord>& out) {
    for (const document::Annotation& a : in.review.annotations) {
        const std::string kind(kind_label(a.geom));
        const std::string detail(document::anno_color_label(a.color));
        // For example, an annotation on page 3 gets the subtitle "Page 3 · " followed by its
        // colour label. The keywords repeat the kind, page term and colour so that any of them
        // finds it.
        out.push_back(record(annotation_address(a.id), kind + " annotation", fmt::format("Page {} · {}", a.page, detail),
                             joined({"annotation", kind, page_term(a.page), detail, "open"}), kOpen));
    }
    for (const document::Comment& c : in.review.comments) {
        out.push_back(record(comment_address(c.id), fmt::format("Comment — {}", c.body), {},
                             joined({"comment", c.author, c.body, page_term(c.page), "open", "reply", "resolve"}),
                             kOpen));
        // Replies follow their comment directly and use the comment's page term, since a reply
        // carries no page of its own.
        for (const document::Reply& r : c.replies)
            out.push_back(record(reply_address(c.id, r.id), fmt::format("Reply — {}", r.body), {},
                                 joined({"reply", r.author, r.body, page_term(c.page), "open"}), kOpen));
    }
    for (const document::Signature& s : in.review.signatures)
        out.push_back(record(signature_address(s.id), fmt::format("Signature by {}", s.signer),
                             fmt::format("Page {} · {}", s.page, s.date),
                             joined({"signature", s.signer, s.date, page_term(s.page), "open"}), kOpen));
}

}  // namespace

std::vector<SearchRecord> catalog_records(const CatalogInput& in) {
    std::vector<SearchRecord> out;
    SearchRecord doc = record(document_address(in.doc), in.title, {},
                              joined({in.title, "pdf document", "find", "save annotated PDF"}), kFind);
    doc.action_label = std::string(kDocumentActionLabel);
    out.push_back(std::move(doc));
    for (std::size_t i = 0; i < in.page_entries.size(); ++i) {
        const std::string label = fmt::format("Page {}", i + 1);
        // page_texts may be shorter than page_entries; a page with no text entry gets an empty
        // keyword term.
        const std::string text = i < in.page_texts.size() ? excerpt(in.page_texts[i], kPageExcerptChars) : "";
        out.push_back(record(page_address(in.doc, in.page_entries[i]), label, {},
                             joined({label, "pdf page", "open", text}), kOpen));
    }
    for (std::size_t i = 0; i < in.outline.size(); ++i) {
        const engine::OutlineEntry& e = in.outline[i];
        out.push_back(record(outline_address(in.doc, i), fmt::format("Bookmark — {}", e.title),
                             fmt::format("Contents · page {}", e.page),
                             joined({"bookmark", "outline", "contents", e.title, page_term(e.page),
                                     fmt::format("level {}", e.depth + 1), "open"}),
                             kOpen));
    }
    add_review(in, out);
    for (std::size_t i = 0; i < in.find.hit_pages.size(); ++i) {
        const std::uint64_t page = in.find.hit_pages[i];
        // The address carries the 0-based index, while the labels count from 1. For example, the
        // first hit on page 7 has index 0 and the subtitle "Match 1 · page 7".
        out.push_back(record(search_result_address(in.doc, in.find.key, i, page),
                             fmt::format("Find result for “{}”", in.find.query),
                             fmt::format("Match {} · page {}", i + 1, page),
                             joined({"find result", in.find.query, page_term(page), fmt::format("match {}", i + 1),
                                     "open"}),
                             kOpen));
    }
    return out;
}

base::Status publish_catalog(kesa_ui::SearchCatalog& catalog, const CatalogInput& input,
                             std::vector<std::string>& published) {
    for (const SearchRecord& r : catalog_records(input)) {
        // Records upserted before a refusal stay in the catalog and in `published`; nothing is
        // undone, and later records are not attempted.
        TRY_STATUS(catalog.upsert(r));
        published.push_back(r.address);
    }
    return {};
}

}  // namespace pdf_viewer::actions
