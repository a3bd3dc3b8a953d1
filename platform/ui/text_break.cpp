/*
 * Segments UTF-8 text with ICU break iterators on the root locale. Breaks opens a UText over the
 * bytes and a word or character iterator; break_offsets lists its boundaries, and
 * unicode_word_ranges keeps only the segments whose rule status marks a word. The cursor steps and
 * word_boundaries are built on those lists. Each call opens its own iterator and nothing is kept
 * between calls. When ICU cannot take the text, callers fall back to code point steps or to the
 * bare ends 0 and size.
 */
#include "platform/ui/text_break.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace kesa_ui {
namespace {

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

enum class BreakKind { Word, Character };

// A break iterator over UTF-8 text. UTF-8 UText keeps native indices as byte
// offsets, so boundaries need no conversion; ill-formed bytes read as U+FFFD.
class Breaks {
public:
    Breaks(std::string_view utf8, BreakKind kind) {
        // The break iterator counts in 32-bit offsets.
        if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return;
        UErrorCode status = U_ZERO_ERROR;
        m_text.reset(utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
        const icu::Locale& root = icu::Locale::getRoot();
        m_iterator.reset(kind == BreakKind::Word ? icu::BreakIterator::createWordInstance(root, status)
                                                 : icu::BreakIterator::createCharacterInstance(root, status));
        // setText runs only when creation succeeded; a failure at any step leaves the iterator
        // null.
        if (U_SUCCESS(status) && m_iterator) m_iterator->setText(m_text.get(), status);
        if (U_FAILURE(status)) m_iterator.reset();
    }

    // Null when ICU could not take the text.
    icu::BreakIterator* get() const { return m_iterator.get(); }

private:
    // Declared before m_iterator, so it is destroyed after the iterator that reads it.
    std::unique_ptr<UText, UTextCloser> m_text;
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

// The start of the code point containing `offset` (which is < utf8.size()).
std::size_t code_point_start(std::string_view utf8, std::size_t offset) {
    int32_t i = static_cast<int32_t>(offset);
    // Moves `i` back to the lead byte of the sequence holding it, never below 0.
    U8_SET_CP_START(reinterpret_cast<const uint8_t*>(utf8.data()), 0, i);
    return static_cast<std::size_t>(i);
}

std::size_t code_point_end(std::string_view utf8, std::size_t start) {
    int32_t i = static_cast<int32_t>(start);
    UChar32 c = 0;
    // Advances `i` past one code point; an ill-formed sequence is still stepped over, so the
    // result is past `start`.
    U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
    (void)c;
    return static_cast<std::size_t>(i);
}

// Every boundary of `kind`, ascending, with 0 and utf8.size() always present.
std::vector<std::size_t> break_offsets(std::string_view utf8, BreakKind kind) {
    Breaks breaks(utf8, kind);
    if (!breaks.get()) return {0, utf8.size()};
    std::vector<std::size_t> boundaries;
    icu::BreakIterator& iterator = *breaks.get();
    for (int32_t at = iterator.first(); at != icu::BreakIterator::DONE; at = iterator.next())
        boundaries.push_back(static_cast<std::size_t>(at));
    // Adds 0 and the end if the iterator left them out; for empty text the single entry 0 serves
    // as both.
    if (boundaries.empty() || boundaries.front() != 0) boundaries.insert(boundaries.begin(), 0);
    if (boundaries.back() != utf8.size()) boundaries.push_back(utf8.size());
    return boundaries;
}

}  // namespace

namespace text_break {

std::string_view trim_white_space(std::string_view utf8) {
    const auto length = static_cast<int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), next, length, c);
        // Stops at the first non-white-space code point, and also at ill-formed bytes (c < 0),
        // which are kept.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        // Steps back one code point from `end`; the loop never passes `begin`.
        U8_PREV(utf8.data(), 0, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::vector<std::size_t> word_break_offsets(std::string_view utf8) {
    return break_offsets(utf8, BreakKind::Word);
}

std::vector<std::size_t> character_break_offsets(std::string_view utf8) {
    return break_offsets(utf8, BreakKind::Character);
}

std::vector<ByteRange> unicode_word_ranges(std::string_view utf8) {
    std::vector<ByteRange> ranges;
    Breaks breaks(utf8, BreakKind::Word);
    if (!breaks.get()) return ranges;
    icu::BreakIterator& words = *breaks.get();
    int32_t start = words.first();
    // Pairs each boundary with the one before it. For "hi, you" the boundaries 0, 2, 3, 4, 7 give
    // segments "hi", ",", " " and "you", of which only {0, 2} and {4, 7} have word statuses.
    for (int32_t end = words.next(); end != icu::BreakIterator::DONE; start = end, end = words.next()) {
        // The rule status describes the segment that ends at the current boundary.
        if (words.getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
            ranges.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end)});
    }
    return ranges;
}

std::size_t next_character(std::string_view utf8, std::size_t offset) {
    // Offsets at or past the end clamp to the end.
    if (offset >= utf8.size()) return utf8.size();
    Breaks breaks(utf8, BreakKind::Character);
    if (!breaks.get()) return code_point_end(utf8, code_point_start(utf8, offset));
    // following gives the first boundary strictly after `offset`, so an offset inside a cluster
    // goes to that cluster's end.
    const int32_t next = breaks.get()->following(static_cast<int32_t>(offset));
    return next == icu::BreakIterator::DONE ? utf8.size() : static_cast<std::size_t>(next);
}

std::size_t previous_character(std::string_view utf8, std::size_t offset) {
    if (offset == 0 || utf8.empty()) return 0;
    offset = std::min(offset, utf8.size());
    Breaks breaks(utf8, BreakKind::Character);
    if (!breaks.get()) return code_point_start(utf8, offset - 1);
    // preceding gives the last boundary strictly before `offset`.
    const int32_t previous = breaks.get()->preceding(static_cast<int32_t>(offset));
    return previous == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(previous);
}

std::size_t next_word_end(std::string_view utf8, std::size_t offset) {
    for (const ByteRange& word : unicode_word_ranges(utf8))
        if (word.end > offset) return word.end;
    return utf8.size();
}

std::size_t previous_word_start(std::string_view utf8, std::size_t offset) {
    std::size_t found = 0;
    for (const ByteRange& word : unicode_word_ranges(utf8)) {
        // Words come in ascending order; in "hi, you" offset 4 stops at {4, 7} and returns 0,
        // offset 5 returns 4.
        if (word.start >= offset) break;
        found = word.start;
    }
    return found;
}

}  // namespace text_break

namespace text_selection {

ByteRange word_boundaries(std::string_view utf8, std::size_t byte_offset) {
    if (utf8.empty()) return {0, 0};
    // An offset past the end counts as the last byte, and an offset inside a multi-byte code point
    // counts as that code point's start.
    const std::size_t at = code_point_start(utf8, std::min(byte_offset, utf8.size() - 1));
    for (const ByteRange& word : text_break::unicode_word_ranges(utf8)) {
        // Once a word starts after `at`, no later word can contain it.
        if (word.start > at) break;
        if (at < word.end) return word;
    }
    // Outside every word: from `at` to the next character boundary.
    return {at, text_break::next_character(utf8, at)};
}

}  // namespace text_selection
}  // namespace kesa_ui
