#include "engine/fallback_layout.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pdf_viewer::engine {

namespace {

constexpr std::size_t kShortBlockChars = 65;    // below this a block may be a heading
constexpr std::size_t kSubheadingChars = 49;    // below this a later short block is a subheading

// Walks UTF-8 text code point by code point; ill-formed bytes come out as
// negative values and are never white space.
template <class Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    int32_t at = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(text.data(), at, length, c);
        visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
}

bool is_space(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

bool is_blank(std::string_view line) {
    bool blank = true;
    for_each_code_point(line, [&](UChar32 c, std::string_view) { blank = blank && is_space(c); });
    return blank;
}

// Collapses every run of white space to one space and trims both ends;
// returns the text and its length in code points.
std::pair<std::string, std::size_t> collapse_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t chars = 0;
    bool pending_space = false;
    for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
        if (is_space(c)) {
            pending_space = !out.empty();
            return;
        }
        if (pending_space) {
            out.push_back(' ');
            ++chars;
            pending_space = false;
        }
        out.append(bytes);
        ++chars;
    });
    return {std::move(out), chars};
}

class PageLayout {
public:
    void add_line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (is_blank(line)) {
            flush();
            return;
        }
        if (!m_pending.empty()) m_pending.push_back(' ');
        m_pending.append(line);
    }

    std::vector<ContentBlock> finish() {
        flush();
        if (m_blocks.empty()) m_blocks.push_back(ContentBlock::text_block(BlockKind::Body, {}));
        return std::move(m_blocks);
    }

private:
    void flush() {
        if (m_pending.empty()) return;
        auto [text, chars] = collapse_white_space(m_pending);
        m_pending.clear();
        const bool punctuated = text.find_first_of(".,;") != std::string::npos;
        BlockKind kind = BlockKind::Body;
        if (chars < kShortBlockChars && !punctuated) {
            if (m_first_block)
                kind = BlockKind::Heading;
            else if (chars < kSubheadingChars)
                kind = BlockKind::Subheading;
        }
        m_blocks.push_back(ContentBlock::text_block(kind, std::move(text)));
        m_blocks.push_back(ContentBlock::spacer(kFallbackBlockSpacing));
        m_first_block = false;
    }

    std::string m_pending;  // the block's non-blank lines joined by spaces
    std::vector<ContentBlock> m_blocks;
    bool m_first_block = true;
};

}  // namespace

std::vector<ContentBlock> layout_fallback_page(std::string_view page_text) {
    PageLayout layout;
    std::size_t start = 0;
    while (start <= page_text.size()) {
        std::size_t end = page_text.find('\n', start);
        if (end == std::string_view::npos) end = page_text.size();
        layout.add_line(page_text.substr(start, end - start));
        start = end + 1;
    }
    return layout.finish();
}

}  // namespace pdf_viewer::engine
