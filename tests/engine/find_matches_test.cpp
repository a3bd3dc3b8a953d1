/*
 * Tests find_matches, which returns non-overlapping byte ranges of a trimmed query in one page's
 * UTF-8 text under whole-word and case-folding options, and find_in_pages, which tags each hit
 * with its page. The table fixes leftmost matching and full case folding, where one character may
 * fold to several, along with how ranges snap to character edges. Other tests check the per-page
 * cap, running time on highly repetitive input, and whether ranges from random text stay ordered
 * and on character edges.
 */
#include "engine/find_matches.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pdf_viewer::engine {
namespace {

using Matches = std::vector<TextMatch>;

// One table row. Expected ranges are {start, end} byte offsets into `text`, end exclusive.
struct FindCase {
    const char* name;
    std::string text;
    std::string query;
    WholeWord whole_word;
    CaseSensitive case_sensitive;
    Matches expected;
};

// Short aliases keep each table row on one line.
constexpr auto kWord = WholeWord::Yes;
constexpr auto kAnyPart = WholeWord::No;
constexpr auto kExact = CaseSensitive::Yes;
constexpr auto kFold = CaseSensitive::No;

TEST(FindMatches, FindsByteRangesIntoThePageText) {
    // Offsets count bytes. In "Café CAFÉ café" each é takes two bytes, so the matches start at 0,
    // 6 and 12 and each spans 5. In "Die Straße", ß takes bytes 8 and 9, so STRASSE covers 4 to
    // 11. A match ending inside the letters a character folds to is dropped. One starting inside
    // them widens back to that character's first byte.
    const std::vector<FindCase> cases = {
        {"plain", "one two one", "one", kAnyPart, kExact, {{0, 3}, {8, 11}}},
        {"case sensitive misses other case", "Foo foo", "foo", kAnyPart, kExact, {{4, 7}}},
        {"query is trimmed", "a cat sat", " \t cat\n ", kAnyPart, kExact, {{2, 5}}},
        {"query trimmed of non-ASCII space", "a cat", "\u00a0cat\u3000", kAnyPart, kExact, {{2, 5}}},
        {"repeated letter does not overlap", "aaaa", "aa", kAnyPart, kExact, {{0, 2}, {2, 4}}},
        {"odd run keeps leftmost matches", "aaaaa", "aa", kAnyPart, kFold, {{0, 2}, {2, 4}}},
        {"whole word skips inside words", "cat concatenate cats cat.", "cat", kWord, kExact,
         {{0, 3}, {21, 24}}},
        {"part of word without whole word", "concatenate", "cat", kAnyPart, kExact, {{3, 6}}},
        {"whole word finds a later aligned occurrence", "aaa aa", "aa", kWord, kExact, {{4, 6}}},
        {"upper query finds lower text", "hello world", "WORLD", kAnyPart, kFold, {{6, 11}}},
        {"offsets after accented letters", "Café CAFÉ café", "café", kAnyPart, kFold,
         {{0, 5}, {6, 11}, {12, 17}}},
        {"whole word over accented text", "ÉCOLE écoles école", "école", kWord, kFold,
         {{0, 6}, {15, 21}}},
        {"sharp s folds to ss", "Die Straße", "STRASSE", kAnyPart, kFold, {{4, 11}}},
        {"ss finds sharp s as a whole word", "Die Straße ist", "strasse", kWord, kFold, {{4, 11}}},
        {"sharp s query finds ss", "STRASSE", "ß", kAnyPart, kFold, {{4, 6}}},
        {"offsets after an expanding letter", "ß foo FOO", "foo", kAnyPart, kFold, {{3, 6}, {7, 10}}},
        {"ligature fi found by its letters", "ﬁnd the ﬁle", "FILE", kAnyPart, kFold, {{10, 15}}},
        {"ligature fi whole word", "ﬁnd the ﬁle", "find", kWord, kFold, {{0, 5}}},
        {"match ending inside an expansion is dropped", "ﬁ x", "f", kAnyPart, kFold, {}},
        {"match ending with an expansion", "ﬁ x", "i", kAnyPart, kFold, {{0, 3}}},
        {"match starting inside an expansion widens to it", "ße", "se", kAnyPart, kFold, {{0, 3}}},
        {"match starting inside an expansion is no whole word", "ße x", "se", kWord, kFold, {}},
        {"one letter of an expansion matches once", "ß", "s", kAnyPart, kFold, {{0, 2}}},
        {"dotted capital I folds to two characters", "İstanbul", "i̇stanbul", kWord, kFold, {{0, 9}}},
        {"ligature not folded when case sensitive", "ﬁle", "file", kAnyPart, kExact, {}},
        {"ill-formed bytes only match themselves", "\xff\xfe" "ABC\xc3", "abc", kAnyPart, kFold,
         {{2, 5}}},
        {"empty query", "text", "", kAnyPart, kFold, {}},
        {"blank query", "a b", " \t ", kAnyPart, kFold, {}},
        {"empty text", "", "a", kAnyPart, kFold, {}},
        {"query longer than text", "ab", "abc", kAnyPart, kFold, {}},
    };
    for (const FindCase& c : cases) {
        // Only two fields are given, so the match cap keeps its default.
        FindOptions options{c.whole_word, c.case_sensitive};
        EXPECT_EQ(find_matches(c.text, c.query, options), c.expected) << c.name;
    }
}

TEST(FindMatches, CapsMatchesPerPage) {
    std::string text;
    // Seven hundred "ab " repeats give 700 whole-word hits, more than the cap.
    for (int i = 0; i < 700; ++i) text += "ab ";
    const std::vector<std::pair<std::size_t, std::size_t>> limits = {
        {kMaxMatchesPerPage, 500}, {100000, 500}, {3, 3}, {0, 0}};
    for (auto [limit, expected] : limits) {
        Matches found = find_matches(text, "AB", {WholeWord::Yes, CaseSensitive::No, limit});
        ASSERT_EQ(found.size(), expected) << "limit " << limit;
        if (!found.empty()) {
            // Hit k starts at byte 3k, so the last of 500 kept hits is {1497, 1499}.
            EXPECT_EQ(found.back(), (TextMatch{3 * (expected - 1), 3 * expected - 1}));
        }
    }
}

TEST(FindMatches, LongRepetitiveQueryOnLongTextFindsNothing) {
    // A needle that almost matches everywhere: the scan stays linear.
    const std::string text(300000, 'a');
    // Every window of the text matches all but the final "b" of the query. A scan restarting at
    // each offset would do about 300000 times 20000 comparisons.
    const std::string query = std::string(20000, 'a') + "b";
    EXPECT_TRUE(find_matches(text, query, {WholeWord::No, CaseSensitive::Yes}).empty());
    EXPECT_TRUE(find_matches(text, query, {WholeWord::Yes, CaseSensitive::No}).empty());
}

TEST(FindMatches, MixedScriptsAndBrokenBytesGiveOrderedRangesInsideTheText) {
    // Pieces that fold to other lengths, combining marks and ill-formed bytes,
    // strung together at random: every match must stay inside the text, start
    // and end on character edges, come in order and not overlap.
    const std::vector<std::string> pieces = {"a", "A", "s", "S", "ß", "ẞ", "ﬁ", "f", "i", "İ", "é",
                                             "É", "é", " ", ".", "ÿ", "Ã", "K", "K"};
    // A fixed seed makes every run produce the same rounds, so a failing round number can be
    // replayed.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::size_t bound) {
        seed = seed * 1664525u + 1013904223u;
        // The low 8 bits are dropped because, in a generator of this form modulo 2^32, low bits
        // repeat with short periods.
        return static_cast<std::size_t>(seed >> 8) % bound;
    };
    // UTF-8 continuation bytes have the form 10xxxxxx; a range edge on one would split a
    // character.
    auto is_continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    for (int round = 0; round < 300; ++round) {
        std::string text, query;
        for (std::size_t i = 0, n = 1 + next(40); i < n; ++i) text += pieces[next(pieces.size())];
        for (std::size_t i = 0, n = 1 + next(3); i < n; ++i) query += pieces[next(pieces.size())];
        const FindOptions options{next(2) ? WholeWord::Yes : WholeWord::No,
                                  next(2) ? CaseSensitive::Yes : CaseSensitive::No};
        std::size_t previous_end = 0;
        for (const TextMatch& match : find_matches(text, query, options)) {
            ASSERT_LT(match.start, match.end) << "round " << round;
            ASSERT_LE(match.end, text.size()) << "round " << round;
            ASSERT_GE(match.start, previous_end) << "round " << round;
            ASSERT_FALSE(is_continuation(text[match.start])) << "round " << round;
            // An end equal to the text size is a valid edge and has no byte to inspect.
            if (match.end < text.size()) {
                ASSERT_FALSE(is_continuation(text[match.end])) << "round " << round;
            }
            previous_end = match.end;
        }
    }
}

TEST(FindInPages, NumbersPagesAndCapsEachPageSeparately) {
    std::string busy;
    // Six hundred "x " repeats give 600 hits, which the per-page cap cuts to 500.
    for (int i = 0; i < 600; ++i) busy += "x ";
    const std::vector<std::string> pages = {"no match here", "X marks", busy, "x"};
    const std::vector<PageMatch> found = find_in_pages(pages, "x", {WholeWord::Yes, CaseSensitive::No});
    // Page 0 has none. "X marks" gives one hit after folding, the busy page its capped 500, and
    // the last page one. Page numbers count from 0.
    ASSERT_EQ(found.size(), 1u + 500u + 1u);
    EXPECT_EQ(found.front(), (PageMatch{1, {0, 1}}));
    EXPECT_EQ(found[1].page, 2u);
    EXPECT_EQ(found[500].page, 2u);
    EXPECT_EQ(found.back(), (PageMatch{3, {0, 1}}));
}

}  // namespace
}  // namespace pdf_viewer::engine
