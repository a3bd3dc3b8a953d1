#pragma once
// Finding a query in a page's text, as the search bar does: optionally only
// whole words (Unicode word boundaries) and optionally ignoring case (Unicode
// full case folding, so "STRASSE" finds "Straße" and "fi" finds "ﬁ").
// Matches are byte ranges into the page text as given, never overlap and come
// in text order.
//
// Thread: any; pure functions over their arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_viewer::engine {

// No page yields more matches than this, whatever limit the caller asks for.
inline constexpr std::size_t kMaxMatchesPerPage = 500;

enum class WholeWord { No, Yes };
enum class CaseSensitive { No, Yes };

struct FindOptions {
    WholeWord whole_word = WholeWord::No;
    CaseSensitive case_sensitive = CaseSensitive::No;
    std::size_t limit = kMaxMatchesPerPage;  // lowered to kMaxMatchesPerPage
};

// A match: bytes [start, end) of the page text.
struct TextMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// Finds `query`, trimmed of surrounding white space, in `page_text` (UTF-8).
// An empty query or a zero limit finds nothing. Ignoring case, a match that
// begins inside a character folding to several ("ss" of "ß") starts at that
// character (whole words: is dropped), and one ending inside it is dropped.
// Ill-formed UTF-8 in either argument never fails: such bytes only match
// themselves.
std::vector<TextMatch> find_matches(std::string_view page_text, std::string_view query,
                                    const FindOptions& options = {});

// A match on one page of a document: `page` is the 0-based index into the
// page texts searched.
struct PageMatch {
    std::size_t page = 0;
    TextMatch range;
    friend bool operator==(const PageMatch&, const PageMatch&) = default;
};

// find_matches over every page in order, each page capped separately.
std::vector<PageMatch> find_in_pages(const std::vector<std::string>& page_texts,
                                     std::string_view query, const FindOptions& options = {});

}  // namespace pdf_viewer::engine
