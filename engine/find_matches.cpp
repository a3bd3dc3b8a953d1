#include "engine/find_matches.h"

#include <algorithm>
#include <optional>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/ui/text_break.h"

namespace pdf_viewer::engine {

namespace {

// Folding may lengthen a text; its offsets must still fit the 32-bit indices ICU uses.
constexpr std::size_t kMaxPageTextBytes = static_cast<std::size_t>(INT32_MAX) / 4;

// Reads the code point starting at byte `at`; ill-formed bytes read as negative.
UChar32 code_point_at(std::string_view text, std::size_t at, std::size_t& next) {
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    next = static_cast<std::size_t>(i);
    return c;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = 0;
        UChar32 c = code_point_at(text, begin, next);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        int32_t i = static_cast<int32_t>(end);
        UChar32 c = 0;
        U8_PREV(text.data(), 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = static_cast<std::size_t>(i);
    }
    return text.substr(begin, end - begin);
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One stretch of the folded text and the page text it came from. A changed
// stretch is exactly one code point of the page text and its folding.
struct FoldSpan {
    std::size_t source_start = 0;
    std::size_t source_length = 0;
    std::size_t folded_start = 0;
    std::size_t folded_length = 0;
    bool changed = false;
};

// Text folded for caseless comparison, with the spans that map its byte
// offsets back to the original. No spans means the offsets are identical.
struct FoldedText {
    std::string text;
    std::vector<FoldSpan> spans;
};

FoldedText fold_case(std::string_view text, bool keep_map) {
    FoldedText folded;
    if (is_ascii(text)) {
        // Full case folding of ASCII is plain lower-casing, byte for byte.
        folded.text.assign(text);
        for (char& c : folded.text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    icu::Edits edits;
    icu::StringByteSink<std::string> sink(&folded.text);
    UErrorCode status = U_ZERO_ERROR;
    // Ill-formed sequences are copied through unchanged, so every byte of the
    // source is accounted for by the edits.
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT,
                           icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                           keep_map ? &edits : nullptr, status);
    if (U_FAILURE(status)) {
        folded.text.assign(text);
        return folded;
    }
    if (!keep_map || !edits.hasChanges()) return folded;
    icu::Edits::Iterator it = edits.getFineIterator();
    while (it.next(status)) {
        folded.spans.push_back(FoldSpan{static_cast<std::size_t>(it.sourceIndex()),
                                        static_cast<std::size_t>(it.oldLength()),
                                        static_cast<std::size_t>(it.destinationIndex()),
                                        static_cast<std::size_t>(it.newLength()),
                                        it.hasChange() != 0});
    }
    return folded;
}

// Maps match ends in the folded text back to the page text. A match may
// begin inside a character whose folding is longer than itself ("ß" → "ss"):
// its start then moves back to that character, unless the caller needs exact
// starts (whole-word search). A match that ends inside such a character has
// no end in the page text and is dropped.
class OffsetMap {
public:
    explicit OffsetMap(const std::vector<FoldSpan>& spans) : m_spans(spans) {}

    std::optional<std::size_t> source_start(std::size_t folded, bool exact) const {
        if (m_spans.empty()) return folded;
        // The last span starting at or before `folded`.
        auto it = std::upper_bound(m_spans.begin(), m_spans.end(), folded,
                                   [](std::size_t at, const FoldSpan& s) { return at < s.folded_start; });
        if (it == m_spans.begin()) return std::nullopt;
        const FoldSpan& span = *std::prev(it);
        std::size_t inside = folded - span.folded_start;
        if (inside >= span.folded_length) return std::nullopt;
        if (!span.changed) return span.source_start + inside;
        if (inside != 0 && exact) return std::nullopt;
        return span.source_start;
    }

    std::optional<std::size_t> source_end(std::size_t folded) const {
        if (m_spans.empty()) return folded;
        // The first span ending at or after `folded`.
        auto it = std::lower_bound(m_spans.begin(), m_spans.end(), folded,
                                   [](const FoldSpan& s, std::size_t at) {
                                       return s.folded_start + s.folded_length < at;
                                   });
        if (it == m_spans.end() || folded <= it->folded_start) return std::nullopt;
        std::size_t inside = folded - it->folded_start;
        if (!it->changed) return it->source_start + inside;
        if (inside != it->folded_length) return std::nullopt;
        return it->source_start + it->source_length;
    }

private:
    const std::vector<FoldSpan>& m_spans;  // borrowed: the FoldedText outlives the map
};

// Knuth–Morris–Pratt over bytes: every occurrence, overlapping ones included,
// in linear time whatever the text and needle look like.
class OccurrenceScanner {
public:
    OccurrenceScanner(std::string_view text, std::string_view needle)
        : m_text(text), m_needle(needle), m_failure(needle.size(), 0) {
        for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
            while (k > 0 && needle[i] != needle[k]) k = m_failure[k - 1];
            if (needle[i] == needle[k]) ++k;
            m_failure[i] = k;
        }
    }

    // The start of the next occurrence, or nullopt at the end of the text.
    std::optional<std::size_t> next() {
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            while (m_matched > 0 && c != m_needle[m_matched]) m_matched = m_failure[m_matched - 1];
            if (c == m_needle[m_matched]) ++m_matched;
            if (m_matched == m_needle.size()) {
                m_matched = m_failure[m_matched - 1];
                return m_at - m_needle.size();
            }
        }
        return std::nullopt;
    }

private:
    std::string_view m_text;
    std::string_view m_needle;
    std::vector<std::size_t> m_failure;
    std::size_t m_at = 0;
    std::size_t m_matched = 0;
};

}  // namespace

std::vector<TextMatch> find_matches(std::string_view page_text, std::string_view query,
                                    const FindOptions& options) {
    const std::size_t limit = std::min(options.limit, kMaxMatchesPerPage);
    const std::string_view trimmed = trim_white_space(query);
    std::vector<TextMatch> matches;
    if (limit == 0 || trimmed.empty() || page_text.size() > kMaxPageTextBytes) return matches;
    const bool whole_word = options.whole_word == WholeWord::Yes;

    FoldedText folded_page;
    std::string folded_query;
    std::string_view haystack = page_text;
    std::string_view needle = trimmed;
    if (options.case_sensitive == CaseSensitive::No) {
        folded_page = fold_case(page_text, true);
        folded_query = fold_case(trimmed, false).text;
        haystack = folded_page.text;
        needle = folded_query;
        if (needle.empty()) return matches;
    }
    const OffsetMap map(folded_page.spans);
    const std::vector<std::size_t> boundaries =
        whole_word ? kesa_ui::text_break::word_break_offsets(page_text)
                   : std::vector<std::size_t>{};
    auto is_boundary = [&](std::size_t at) {
        return std::binary_search(boundaries.begin(), boundaries.end(), at);
    };

    OccurrenceScanner scanner(haystack, needle);
    std::size_t accepted_end = 0;
    while (auto found = scanner.next()) {
        auto start = map.source_start(*found, whole_word);
        auto end = map.source_end(*found + needle.size());
        if (!start || !end) continue;
        if (!matches.empty() && *start < accepted_end) continue;
        if (whole_word && !(is_boundary(*start) && is_boundary(*end))) continue;
        matches.push_back(TextMatch{*start, *end});
        accepted_end = *end;
        if (matches.size() >= limit) break;
    }
    return matches;
}

std::vector<PageMatch> find_in_pages(const std::vector<std::string>& page_texts,
                                     std::string_view query, const FindOptions& options) {
    std::vector<PageMatch> all;
    for (std::size_t page = 0; page < page_texts.size(); ++page)
        for (const TextMatch& match : find_matches(page_texts[page], query, options))
            all.push_back(PageMatch{page, match});
    return all;
}

}  // namespace pdf_viewer::engine
