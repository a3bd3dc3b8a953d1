/*
 * Splits an identifier into words, lowercases every word that is not an acronym, capitalizes the
 * first word, and joins the words with single spaces.
 */
#include "platform/actions/humanize_identifier.h"

#include <vector>

namespace kesa_actions {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == '-' || c == '_' || c == ' ' || c == '.'; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Splits at separators, at a lower-to-upper change ("pageP"), and before the
// last capital of an acronym that starts a word ("PDFFile" -> "PDF", "File").
std::vector<std::string> split_words(std::string_view s) {
    std::vector<std::string> words;
    std::string word;
    // A moved-from string is left unspecified, so clear() is needed before the next word is built.
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (is_separator(c)) {
            flush();
            continue;
        }
        if (is_upper(c) && i > 0 && !word.empty()) {
            const char prev = s[i - 1];
            const bool next_lower = i + 1 < s.size() && is_lower(s[i + 1]);
            // For "PDFFile", the second F has an upper-case letter before it and a lower-case
            // letter after it, so "PDF" is split off. At D the next letter is upper case, so no
            // split happens. For "page2Up", the digit before U causes a split.
            if (is_lower(prev) || is_digit(prev) || (is_upper(prev) && next_lower)) flush();
        }
        word += c;
    }
    flush();
    return words;
}

bool is_acronym(const std::string& word) {
    // A single letter is never an acronym, so "aB" becomes the words "a" and "B", both lowercased,
    // then "A b".
    if (word.size() < 2) return false;
    for (char c : word)
        if (is_lower(c)) return false;
    return true;
}

}  // namespace

std::string humanize_identifier(std::string_view identifier) {
    std::string out;
    for (auto& word : split_words(identifier)) {
        if (!is_acronym(word))
            for (char& c : word) c = to_lower(c);
        if (out.empty())
            word[0] = to_upper(word[0]);
        else
            out += ' ';
        out += word;
    }
    return out;
}

}  // namespace kesa_actions
