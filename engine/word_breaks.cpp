#include "engine/word_breaks.h"

#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

namespace pdf_viewer::engine {

namespace {

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

}  // namespace

std::vector<std::size_t> word_boundaries(std::string_view text) {
    // The break iterator counts in 32-bit offsets.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return {0, text.size()};
    std::vector<std::size_t> boundaries;
    UErrorCode status = U_ZERO_ERROR;
    // UTF-8 UText keeps native indices as byte offsets, so boundaries need no
    // conversion; ill-formed bytes read as U+FFFD.
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) words->setText(utext.get(), status);
    if (U_FAILURE(status) || !words) return {0, text.size()};

    for (int32_t at = words->first(); at != icu::BreakIterator::DONE; at = words->next())
        boundaries.push_back(static_cast<std::size_t>(at));
    if (boundaries.empty() || boundaries.front() != 0) boundaries.insert(boundaries.begin(), 0);
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

}  // namespace pdf_viewer::engine
