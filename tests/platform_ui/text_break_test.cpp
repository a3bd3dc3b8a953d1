/*
 * Tests the UTF-8 text segmentation helpers. text_break splits text into word ranges and steps by
 * user-perceived characters or word ends and starts. text_selection::word_boundaries picks the
 * range that a double click would select. All positions are byte offsets, and the tests check that
 * they land on code point starts and keep multi-code-point characters whole.
 */
#include "platform/ui/text_break.h"

#include <string>

#include <gtest/gtest.h>

namespace kesa_ui {
namespace {

// Returns true when at is past the end or its byte is not a UTF-8 continuation byte (10xxxxxx).
// Offsets at the end count as boundaries so that range ends can be checked too.
bool starts_code_point(std::string_view text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    for (const ByteRange& r : text_break::unicode_word_ranges(text))
        words.push_back(text.substr(r.start, r.end - r.start));
    return words;
}

TEST(TextBreak, WordsAreLettersAndNumbersNotSpacesOrPunctuation) {
    using Words = std::vector<std::string_view>;
    struct Case {
        const char* name;
        std::string_view text;
        Words words;
    };
    // An apostrophe inside a word keeps it whole, while a hyphen splits it. The final period after
    // 3.14 is dropped but the inner one stays. The ill-formed 0xff byte belongs to neither word.
    const Case cases[] = {
        {"ascii", "Hello, world! 42 times", Words{"Hello", "world", "42", "times"}},
        {"apostrophe and hyphen", "don't e-mail", Words{"don't", "e", "mail"}},
        {"decimal number", "pi is 3.14.", Words{"pi", "is", "3.14"}},
        {"accented", "Café déjà vu", Words{"Café", "déjà", "vu"}},
        {"punctuation only", " — … !? ", Words{}},
        {"empty", "", Words{}},
        {"ill-formed byte between words", "ab\xff" "cd", Words{"ab", "cd"}},
    };
    for (const Case& c : cases) EXPECT_EQ(words_of(c.text), c.words) << c.name;
}

TEST(TextBreak, IdeographicTextSplitsIntoWordsOnCharacterBoundaries) {
    const std::string_view text = "日本語のテキスト 中文分词";
    const std::vector<ByteRange> ranges = text_break::unicode_word_ranges(text);
    // There are more ranges than the two space-separated runs, so the ideographic text is split
    // inside each run.
    ASSERT_GE(ranges.size(), 3u);
    std::size_t covered = 0;
    for (const ByteRange& r : ranges) {
        EXPECT_FALSE(r.is_empty());
        EXPECT_TRUE(starts_code_point(text, r.start));
        EXPECT_TRUE(starts_code_point(text, r.end));
        covered += r.end - r.start;
    }
    // Everything but the one space is part of some word.
    EXPECT_EQ(covered, text.size() - 1);
}

TEST(TextSelection, WordBoundariesPickTheWordOrTheSingleCharacter) {
    // "é" and "à" are two bytes, each ideograph three.
    const std::string_view text = "Café, déjà-vu  日本語";
    struct Case {
        const char* name;
        std::size_t offset;
        ByteRange expected;
    };
    // Offsets are bytes. "Café" is 0 to 5, and offset 4 falls inside é (bytes 3–4) but still
    // selects the word. "déjà" spans 7 to 13, and each of the two spaces at 16 and 17 is selected
    // on its own. The three ideographs, three bytes each, form one range from 18 to 27, and an
    // offset past the end selects that last range.
    const Case cases[] = {
        {"first byte of a word", 0, {0, 5}},
        {"inside a two-byte letter", 4, {0, 5}},
        {"comma", 5, {5, 6}},
        {"space", 6, {6, 7}},
        {"word after the space", 9, {7, 13}},
        {"hyphen", 13, {13, 14}},
        {"one of two spaces", 17, {17, 18}},
        {"past the end counts as the last character", 1000, {18, 27}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_selection::word_boundaries(text, c.offset), c.expected) << c.name;
    // Empty text gives an empty range at 0 whatever the offset.
    EXPECT_EQ(text_selection::word_boundaries("", 3), (ByteRange{0, 0}));
    // The single non-word character is a whole code point, never a byte of one.
    EXPECT_EQ(text_selection::word_boundaries("a — b", 3), (ByteRange{2, 5}));
}

TEST(TextBreak, CharacterStepsKeepClustersWhole) {
    // "e" + combining acute accent (2 bytes), then "x", then a family emoji
    // sequence joined by zero-width joiners (18 bytes).
    const std::string text =
        "e\xCC\x81x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // "e" plus its combining accent is one 3-byte step, and "x" is one byte. The whole
    // joiner-linked emoji sequence is a single step to the end.
    EXPECT_EQ(text_break::next_character(text, 0), 3u);
    EXPECT_EQ(text_break::next_character(text, 3), 4u);
    EXPECT_EQ(text_break::next_character(text, 4), text.size());
    // Stepping never goes past either end: next at the end stays at the end, and previous at 0
    // stays at 0.
    EXPECT_EQ(text_break::next_character(text, text.size()), text.size());
    EXPECT_EQ(text_break::previous_character(text, text.size()), 4u);
    EXPECT_EQ(text_break::previous_character(text, 3), 0u);
    EXPECT_EQ(text_break::previous_character(text, 0), 0u);
    // The break list includes both 0 and the text's size.
    EXPECT_EQ(text_break::character_break_offsets(text), (std::vector<std::size_t>{0, 3, 4, text.size()}));
}

TEST(TextBreak, WordStepsStopAtWordEndsAndStarts) {
    const std::string_view text = "one, two  three";
    struct Case {
        std::size_t from;
        std::size_t next_end;
        std::size_t previous_start;
    };
    // In "one, two  three" the word ends are 3, 8 and 15 and the starts are 0, 5 and 10. From an
    // offset already at a word end or start, the step moves to the following one. For example,
    // from 3 the next end is 8, and from 5 the previous start is 0.
    const Case cases[] = {
        {0, 3, 0}, {2, 3, 0}, {3, 8, 0}, {5, 8, 0}, {8, 15, 5}, {10, 15, 5}, {15, 15, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_break::next_word_end(text, c.from), c.next_end) << c.from;
        EXPECT_EQ(text_break::previous_word_start(text, c.from), c.previous_start) << c.from;
    }
}

}  // namespace
}  // namespace kesa_ui
