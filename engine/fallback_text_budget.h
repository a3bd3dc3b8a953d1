#pragma once
// The bound on text the fallback reader extracts: a whole document may yield
// at most `total` bytes, and each page at most min(remaining, `per_page`).
//
// Thread: any; a plain value owned by one extraction.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace pdf_viewer::engine {

inline constexpr std::string_view kTextTooLargeMessage = "PDF text exceeds the bounded extraction limit";

class TextBudget {
public:
    TextBudget(std::size_t total, std::size_t per_page) : m_remaining(total), m_per_page(per_page) {}

    // The most the next page may produce.
    std::size_t page_limit() const { return std::min(m_remaining, m_per_page); }

    // Charges a page of `bytes` against the budget; refuses (and charges
    // nothing) when the page exceeds page_limit().
    base::Status charge(std::size_t bytes) {
        if (bytes > page_limit()) return base::fail(base::ErrorKind::Refused, std::string(kTextTooLargeMessage));
        m_remaining -= bytes;
        return {};
    }

private:
    std::size_t m_remaining;
    std::size_t m_per_page;
};

}  // namespace pdf_viewer::engine
