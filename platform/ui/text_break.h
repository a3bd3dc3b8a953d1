#pragma once
// Unicode text segmentation of UTF-8 text with ICU's break rules: word
// boundaries, the words themselves, character (grapheme cluster) steps, and
// the word under an offset for selection. Every offset is a byte offset into
// the UTF-8 text; ill-formed bytes read as U+FFFD and never split a result.
// Thread: any.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kesa_ui {

// A half-open byte range [start, end).
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool is_empty() const { return end <= start; }
    bool operator==(const ByteRange&) const = default;
};

namespace text_break {

// `utf8` without the Unicode white space around it.
std::string_view trim_white_space(std::string_view utf8);

// Byte offsets of every word boundary of `utf8`, ascending, always including
// 0 and utf8.size(). Text the break iterator cannot take yields just those two.
std::vector<std::size_t> word_break_offsets(std::string_view utf8);

// The words of `utf8`: the segments between word boundaries that ICU marks as
// words (letters, numbers, kana, ideographs), not spaces or punctuation.
std::vector<ByteRange> unicode_word_ranges(std::string_view utf8);

// Byte offsets of every user-perceived character (grapheme cluster) boundary
// of `utf8`, ascending, always including 0 and utf8.size().
std::vector<std::size_t> character_break_offsets(std::string_view utf8);

// The offset of the next / previous user-perceived character boundary from
// `offset` (grapheme clusters, so a base letter and its combining marks, or
// an emoji sequence, move as one). Clamped to 0 … utf8.size().
std::size_t next_character(std::string_view utf8, std::size_t offset);
std::size_t previous_character(std::string_view utf8, std::size_t offset);

// Word-wise cursor steps: the end of the first word that ends after
// `offset` (else utf8.size()), and the start of the last word that starts
// before `offset` (else 0).
std::size_t next_word_end(std::string_view utf8, std::size_t offset);
std::size_t previous_word_start(std::string_view utf8, std::size_t offset);

}  // namespace text_break

namespace text_selection {

// The range to select for a double click at `byte_offset`: the word
// containing it, or the single character there when it is not in a word.
// An offset at or past the end counts as the last character; empty text
// gives {0, 0}.
ByteRange word_boundaries(std::string_view utf8, std::size_t byte_offset);

}  // namespace text_selection
}  // namespace kesa_ui
