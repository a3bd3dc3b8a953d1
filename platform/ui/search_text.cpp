/*
 * Case-folds UTF-8 with ICU's full folding into a new string, returning the input unchanged when
 * it is too long to pass or ICU reports an error.
 */
#include "platform/ui/search_text.h"

#include <climits>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace kesa_ui::search::provider {

std::string normalize_search_text(std::string_view utf8) {
    // ICU takes the length as int32_t; longer inputs come back as they are, so the cast below
    // cannot overflow.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX) / 4) return std::string(utf8);
    std::string folded;
    icu::StringByteSink<std::string> sink(&folded);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())),
                           sink, nullptr, status);
    return U_SUCCESS(status) ? folded : std::string(utf8);
}

}  // namespace kesa_ui::search::provider
