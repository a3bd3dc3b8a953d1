#include "engine/text_runs.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/text_shaping.h"

namespace pdf_viewer::engine {

std::optional<std::uint8_t> winansi_code(char32_t c) {
    // Printable ASCII and Latin-1 above the no-break space are themselves;
    // the Windows-1252 additions fill 0x80..0x9F.
    struct Extra {
        char32_t code_point;
        std::uint8_t code;
    };
    static constexpr std::array<Extra, 27> kWindowsExtras{{
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    }};
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    for (const Extra& extra : kWindowsExtras)
        if (extra.code_point == c) return extra.code;
    return std::nullopt;
}

const FontFile* installed_font(RunFont font) {
    switch (font) {
        case RunFont::Sans:
            return find_font(FontRole::Sans);
        case RunFont::SansBold:
            return find_font(FontRole::SansBold);
        case RunFont::Cjk:
            return find_font(FontRole::Cjk);
        default:
            return nullptr;
    }
}

namespace {

// The font of each character: the current run's while it covers it, so a
// space or a Latin letter inside CJK text does not start a new run.
std::vector<RunFont> fonts_of(std::u32string_view text, const std::vector<RunFont>& candidates,
                              const FontOf& font_of) {
    std::vector<RunFont> fonts;
    fonts.reserve(text.size());
    for (char32_t c : text) {
        std::optional<RunFont> chosen;
        if (!fonts.empty() && font_of(fonts.back())->covers(c)) chosen = fonts.back();
        for (RunFont f : candidates)
            if (!chosen && font_of(f)->covers(c)) chosen = f;
        fonts.push_back(chosen.value_or(fonts.empty() ? candidates.front() : fonts.back()));
    }
    return fonts;
}

// The script of each character; spaces, digits and marks take the script
// of the text before them (at the start, after them).
std::vector<std::uint32_t> scripts_of(std::u32string_view text) {
    std::vector<std::uint32_t> scripts(text.size());
    std::transform(text.begin(), text.end(), scripts.begin(), script_of);
    const auto first = std::find_if(scripts.begin(), scripts.end(), [](std::uint32_t s) { return s != 0; });
    std::uint32_t current = first == scripts.end() ? 0 : *first;
    for (std::uint32_t& s : scripts) {
        if (s == 0) s = current;
        else current = s;
    }
    return scripts;
}

// The stretches of [start, end) over which `key` stays the same, as
// [from, to) pairs, last first when `reversed`.
template <class Key>
std::vector<std::pair<std::size_t, std::size_t>> stretches(std::size_t start, std::size_t end,
                                                           const std::vector<Key>& key, bool reversed) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = start; i < end; ++i)
        if (out.empty() || key[i] != key[out.back().first]) out.push_back({i, i + 1});
        else out.back().second = i + 1;
    if (reversed) std::reverse(out.begin(), out.end());
    return out;
}

// Shapes `piece` (characters of one font and script) onto the end of `run`,
// giving each cluster's characters to its first glyph in reading order.
void shape_piece(TextRun& run, const FontFile& font, std::u32string_view piece, bool rtl,
                 std::uint32_t script) {
    const auto shaped =
        shape_text(font, piece, ShapeOptions{false, rtl, script, rtl ? Shaping::Full : Shaping::Nominal});
    std::vector<std::uint32_t> starts;
    for (const ShapedGlyph& g : shaped) starts.push_back(g.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<bool> given(starts.size(), false);
    const std::size_t first = run.glyphs.size();
    for (const ShapedGlyph& g : shaped) {
        run.glyphs.push_back({g.glyph, g.advance, g.x_offset, g.y_offset, {}});
        run.advance += g.advance;
    }
    for (std::size_t k = 0; k < shaped.size(); ++k) {
        const std::size_t i = rtl ? shaped.size() - 1 - k : k;
        const auto at = std::lower_bound(starts.begin(), starts.end(), shaped[i].cluster);
        const std::size_t index = static_cast<std::size_t>(at - starts.begin());
        if (given[index]) continue;
        given[index] = true;
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : piece.size();
        std::u32string& text = run.glyphs[first + i].text;
        text = std::u32string(piece.substr(shaped[i].cluster, end - shaped[i].cluster));
        // Text extraction spreads a glyph's characters left to right over it
        // and reads a right-to-left run from the right: a ligature of such a
        // run lists its characters in display order to read back in order.
        if (rtl) std::reverse(text.begin(), text.end());
    }
}

}  // namespace

std::vector<TextRun> text_runs(std::u32string_view text, TextWeight weight, double size,
                               const FontOf& font_of) {
    const bool bold = weight == TextWeight::Bold;
    if (std::all_of(text.begin(), text.end(), helvetica_encodes))
        return {TextRun{bold ? RunFont::HelveticaBold : RunFont::Helvetica, std::u32string(text), 0, {}, 0}};

    const RunFont sans = bold ? RunFont::SansBold : RunFont::Sans;
    std::vector<RunFont> candidates;
    for (RunFont f : {sans, RunFont::Cjk})
        if (font_of(f) != nullptr) candidates.push_back(f);
    if (candidates.empty()) return {};

    const std::vector<RunFont> fonts = fonts_of(text, candidates, font_of);
    const std::vector<std::uint32_t> scripts = scripts_of(text);
    std::vector<TextRun> runs;
    double x = 0;
    for (const BidiRun& bidi : bidi_runs(text)) {
        // One run per font, each shaped in pieces of one script, all in
        // display order.
        for (auto [start, end] : stretches(bidi.start, bidi.start + bidi.length, fonts, bidi.rtl)) {
            TextRun run{fonts[start], std::u32string(text.substr(start, end - start)), x, {}, 0};
            const FontFile& font = *font_of(run.font);
            for (auto [from, to] : stretches(start, end, scripts, bidi.rtl))
                shape_piece(run, font, text.substr(from, to - from), bidi.rtl, scripts[from]);
            x += run.advance * size;
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

}  // namespace pdf_viewer::engine
