// Finds random queries in random texts. Every match must lie inside the
// text, in order and without overlap, at most 500 of them; a case-sensitive
// match is the trimmed query's bytes, and a whole-word match starts and ends
// on word boundaries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/find_matches.h"
#include "platform/ui/text_break.h"

using namespace pdf_viewer::engine;

// Input: one byte of options (bit 0 whole word, bit 1 case sensitive), one
// byte of query length, the query, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool whole_word = data[0] & 1;
    const bool case_sensitive = data[0] & 2;
    const std::size_t query_size = std::min<std::size_t>(data[1], size - 2);
    const std::string_view query(reinterpret_cast<const char*>(data + 2), query_size);
    const std::string_view text(reinterpret_cast<const char*>(data + 2 + query_size), size - 2 - query_size);

    FindOptions options;
    options.whole_word = whole_word ? WholeWord::Yes : WholeWord::No;
    options.case_sensitive = case_sensitive ? CaseSensitive::Yes : CaseSensitive::No;
    options.limit = static_cast<std::size_t>(data[0] >> 2) * 20;
    const auto matches = find_matches(text, query, options);
    if (matches.size() > std::min(options.limit, kMaxMatchesPerPage)) std::abort();

    const std::string_view trimmed = kesa_ui::text_break::trim_white_space(query);
    const auto boundaries = whole_word ? kesa_ui::text_break::word_break_offsets(text) : std::vector<std::size_t>{};
    std::size_t previous_end = 0;
    for (const TextMatch& m : matches) {
        if (m.start >= m.end || m.end > text.size() || m.start < previous_end) std::abort();
        previous_end = m.end;
        if (case_sensitive && text.substr(m.start, m.end - m.start) != trimmed) std::abort();
        if (whole_word && !(std::binary_search(boundaries.begin(), boundaries.end(), m.start) &&
                            std::binary_search(boundaries.begin(), boundaries.end(), m.end)))
            std::abort();
    }
    return 0;
}
