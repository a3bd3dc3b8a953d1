#include "engine/text_runs.h"

#include <algorithm>
#include <array>
#include <optional>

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

std::vector<TextRun> text_runs(std::u32string_view text, TextWeight weight, double size,
                               const FontOf& font_of) {
    const bool bold = weight == TextWeight::Bold;
    if (std::all_of(text.begin(), text.end(), helvetica_encodes))
        return {TextRun{bold ? RunFont::HelveticaBold : RunFont::Helvetica, std::u32string(text), 0}};

    const RunFont sans = bold ? RunFont::SansBold : RunFont::Sans;
    std::vector<RunFont> candidates;
    for (RunFont f : {sans, RunFont::Cjk})
        if (font_of(f) != nullptr) candidates.push_back(f);
    if (candidates.empty()) return {};

    std::vector<TextRun> runs;
    double x = 0;
    for (char32_t c : text) {
        // Stay in the current run's font while it covers the character, so a
        // space or a Latin letter inside CJK text does not start a new run.
        std::optional<RunFont> chosen;
        if (!runs.empty() && font_of(runs.back().font)->covers(c)) chosen = runs.back().font;
        for (RunFont f : candidates)
            if (!chosen && font_of(f)->covers(c)) chosen = f;
        if (!chosen) chosen = runs.empty() ? candidates.front() : runs.back().font;
        if (runs.empty() || runs.back().font != *chosen) runs.push_back(TextRun{*chosen, {}, x});
        runs.back().text.push_back(c);
        x += font_of(*chosen)->advance(c) * size;
    }
    return runs;
}

}  // namespace pdf_viewer::engine
