#include "engine/text_runs.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pdf_viewer::engine {

bool helvetica_encodes(char32_t c) {
    // WinAnsi: printable ASCII, Latin-1 above the no-break space, and the
    // Windows-1252 additions in 0x80..0x9F.
    static constexpr std::array<char32_t, 27> kWindowsExtras{
        0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return true;
    return std::find(kWindowsExtras.begin(), kWindowsExtras.end(), c) != kWindowsExtras.end();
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
