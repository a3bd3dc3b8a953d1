/*
 * Builds the viewer's published resource tree from a snapshot and resolves one address back to a
 * resource. list_resources puts the document at the root and adds its children in a fixed order,
 * and resolve_resource picks a finder by the address's kind prefix. Each finder rebuilds the
 * candidate addresses from the snapshot and compares them whole, so an address matches only what
 * the snapshot now holds. Outline entries are the exception: their position is parsed from the
 * address instead.
 */
#include "actions/resource_tree.h"

#include <charconv>

#include "actions/addresses.h"
#include "actions/resource_builders.h"

namespace pdf_viewer::actions {
namespace {

using kesa_actions::Resource;
using Found = std::optional<Resource>;
namespace doc = pdf_viewer::document;

// The 0-based position written in decimal at the end of `address` after
// `prefix`, when it is below `size`.
std::optional<std::size_t> position_after(std::string_view address, std::string_view prefix, std::size_t size) {
    // The caller has already checked that `address` starts with `prefix`, so the cut cannot run
    // past its end.
    const std::string_view rest = address.substr(prefix.size());
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // from_chars takes no sign, space or '+', reports overflow as an error and stops at the first
    // non-digit. The end check rejects trailing text, and `size` bounds the value. With 5 entries,
    // "3" gives 3, while "7", "3x" and "" give none.
    if (error != std::errc() || end != rest.data() + rest.size() || rest.empty() || value >= size) return std::nullopt;
    // Leading zeros are refused, so "03" does not alias "3"; a lone "0" still passes.
    if (rest.size() > 1 && rest.front() == '0') return std::nullopt;  // one spelling per position
    return value;
}

// Pages are keyed by their plan entry id rather than their position, so the resource is built at
// whatever index that entry now has. The search is linear over the plan.
Found find_page(const ViewSnapshot& s, std::string_view address) {
    for (std::size_t i = 0; i < s.plan.size(); ++i)
        if (page_address(s.doc, s.plan[i].id) == address) return page_resource(s, i);
    return std::nullopt;
}

// Annotation, comment, reply and signature addresses carry no document part. They are matched by
// id against this snapshot's review only.
Found find_annotation(const ViewSnapshot& s, std::string_view address) {
    for (const doc::Annotation& a : s.review.annotations)
        if (annotation_address(a.id) == address) return annotation_resource(s, a);
    return std::nullopt;
}

Found find_comment(const ViewSnapshot& s, std::string_view address) {
    for (const doc::Comment& c : s.review.comments)
        if (comment_address(c.id) == address) return comment_resource(s, c);
    return std::nullopt;
}

// A reply is found by walking every comment's replies, because its address is built from both its
// comment's id and its own id.
Found find_reply(const ViewSnapshot& s, std::string_view address) {
    for (const doc::Comment& c : s.review.comments)
        for (const doc::Reply& r : c.replies)
            if (reply_address(c.id, r.id) == address) return reply_resource(c, r);
    return std::nullopt;
}

Found find_signature(const ViewSnapshot& s, std::string_view address) {
    for (const doc::Signature& sig : s.review.signatures)
        if (signature_address(sig.id) == address) return signature_resource(sig);
    return std::nullopt;
}

// Candidates are built from the current search key, the result index and that hit's page. An
// address is therefore matched only against the search the snapshot holds now.
Found find_search_result(const ViewSnapshot& s, std::string_view address) {
    for (std::size_t i = 0; i < s.search.hit_pages.size(); ++i)
        if (search_result_address(s.doc, s.search.key, i, s.search.hit_pages[i]) == address)
            return search_result_resource(s, i);
    return std::nullopt;
}

}  // namespace

// Comments are not top-level children; annotation_resource nests them, with their replies, under
// their annotation. The search resource is always added, even when there are no hits.
Resource list_resources(const ViewSnapshot& s) {
    Resource d = document_resource(s);
    for (std::size_t i = 0; i < s.plan.size(); ++i) d.with_child(page_resource(s, i));
    for (std::size_t i = 0; i < s.outline.size(); ++i) d.with_child(outline_resource(s, i));
    d.with_child(search_resource(s));
    for (const doc::Annotation& a : s.review.annotations) d.with_child(annotation_resource(s, a));
    for (const doc::Signature& sig : s.review.signatures) d.with_child(signature_resource(sig));
    return d;
}

Found resolve_resource(const ViewSnapshot& s, std::string_view address) {
    const std::string doc_part = encode_address_part(s.doc);
    // The document's own address yields the whole tree rather than the document alone.
    if (address == document_address(s.doc)) return list_resources(s);
    // The page prefix includes this document's encoded part, so a page of another document matches
    // none of the prefixes and ends as none.
    if (address.starts_with("pdf.page:" + doc_part + ":")) return find_page(s, address);
    if (address.starts_with("pdf.annotation:")) return find_annotation(s, address);
    if (address.starts_with("pdf.comment:")) return find_comment(s, address);
    if (address.starts_with("pdf.reply:")) return find_reply(s, address);
    if (address.starts_with("pdf.signature:")) return find_signature(s, address);
    // The prefix is checked here and parsed by position_after, so an out-of-range or badly spelt
    // position gives none instead of falling through to the later checks.
    if (const std::string prefix = "pdf.outline:" + doc_part + ":"; address.starts_with(prefix)) {
        if (auto position = position_after(address, prefix, s.outline.size())) return outline_resource(s, *position);
        return std::nullopt;
    }
    // Any address that matches none of these prefixes, including the document address of another
    // document, gives none.
    if (address.starts_with("pdf.search-result:" + doc_part + ":")) return find_search_result(s, address);
    return std::nullopt;
}

}  // namespace pdf_viewer::actions
