#include "engine/invented_breaks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <unicode/uchar.h>

namespace pdf_viewer::engine {

namespace {

bool is_generated_break(const ListedChar& c) {
    return c.generated && (c.ch.code_point == ' ' || c.ch.code_point == '\r' || c.ch.code_point == '\n');
}

// Marks and joiners that belong to the cluster of the character before them.
bool continues_cluster(char32_t c) {
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_EXTEND:
        case U_GCB_SPACING_MARK:
        case U_GCB_ZWJ:
            return true;
        default:
            return false;
    }
}

// Two characters on one line: their boxes' tops lie within half a line of
// each other (loose boxes are a line high).
bool on_one_line(const TextChar& a, const TextChar& b) {
    const double line = std::max({a.height, b.height, 1.0});
    return std::abs(a.y - b.y) < line / 2;
}

}  // namespace

std::vector<ListedChar> drop_invented_breaks(std::vector<ListedChar> chars) {
    std::vector<ListedChar> kept;
    kept.reserve(chars.size());
    // In `kept`: the last drawn character that starts a cluster, and the
    // right edge of its cluster so far.
    std::optional<std::size_t> base;
    double cluster_right = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!is_generated_break(chars[i])) {
            const ListedChar& c = chars[i];
            if (!c.generated) {
                if (!continues_cluster(c.ch.code_point) || !base) {
                    base = kept.size();
                    cluster_right = c.ch.x + c.ch.width;
                } else {
                    cluster_right = std::max(cluster_right, c.ch.x + c.ch.width);
                }
            }
            kept.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        bool line_break = false;
        for (; end < chars.size() && is_generated_break(chars[end]); ++end)
            line_break = line_break || chars[end].ch.code_point != ' ';
        const ListedChar* next = end < chars.size() ? &chars[end] : nullptr;
        const ListedChar* before = kept.empty() ? nullptr : &kept.back();
        if (next && continues_cluster(next->ch.code_point)) {
            i = end;  // inside a cluster: nothing goes between a mark and its base
            continue;
        }
        if (next && base && before && line_break && !before->generated &&
            continues_cluster(before->ch.code_point) && on_one_line(kept[*base].ch, next->ch)) {
            // A line break invented after raised marks: the next character
            // stays on the base's line. A visible gap is still a word gap.
            const double gap = next->ch.x - cluster_right;
            if (gap > kept[*base].ch.height * 0.15) {
                ListedChar space = chars[i];
                space.ch.code_point = ' ';
                kept.push_back(space);
            }
            i = end;
            continue;
        }
        kept.insert(kept.end(), chars.begin() + static_cast<std::ptrdiff_t>(i),
                    chars.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return kept;
}

}  // namespace pdf_viewer::engine
