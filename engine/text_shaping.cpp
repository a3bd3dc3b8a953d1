/*
 * Supplies the line-level text machinery that the run builder in text_runs.cpp calls. bidi_runs
 * splits a line into display-ordered direction runs through ICU's UTF-16 API. script_of gives the
 * script of one character. shape_text turns a run into glyphs with HarfBuzz. No state is shared
 * between calls; each call creates and frees its own ICU or HarfBuzz object.
 */
#include "engine/text_shaping.h"

#include <hb.h>
#include <unicode/ubidi.h>

#include <memory>
#include <string>

namespace pdf_viewer::engine {

std::vector<BidiRun> bidi_runs(std::u32string_view line) {
    if (line.empty()) return {};
    // ICU works in UTF-16: keep, for each code unit, the character it belongs to.
    std::u16string units;
    // character_of maps each UTF-16 unit back to its character index, plus one sentinel entry. For
    // the line "a😀b" the units are a, high, low, b and character_of is 0,1,1,2,3. A visual run
    // with start 1 and length 2 becomes characters [character_of[1], character_of[3]) = [1,2).
    std::vector<std::size_t> character_of;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char32_t c = line[i];
        // Characters at or above U+10000 need a surrogate pair, and both units map to the same
        // character.
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            character_of.insert(character_of.end(), {i, i});
        } else {
            units.push_back(static_cast<char16_t>(c));
            character_of.push_back(i);
        }
    }
    // The sentinel lets start + length reach the end of the units.
    character_of.push_back(line.size());

    // Any ICU failure falls back to this: one left-to-right run of the whole line.
    const std::vector<BidiRun> whole{{0, line.size(), false}};
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), ubidi_close);
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr,
                  &status);
    const int32_t count = ubidi_countRuns(bidi.get(), &status);
    if (U_FAILURE(status)) return whole;
    std::vector<BidiRun> runs;
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0, length = 0;
        const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
        const std::size_t first = character_of[start], end = character_of[start + length];
        runs.push_back({first, end - first, direction == UBIDI_RTL});
    }
    return runs;
}

std::uint32_t script_of(char32_t c) {
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), c);
    const bool shared =
        script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
    // Common, Inherited and Unknown all map to 0, so scripts_of in text_runs.cpp can give those
    // characters the script of their neighbours.
    return shared ? 0 : static_cast<std::uint32_t>(script);
}

std::vector<ShapedGlyph> shape_text(const FontFile& font, std::u32string_view text, const ShapeOptions& options) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Marks keep clusters of their own, so each glyph can name the characters it shows.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    if (options.guess) {
        hb_buffer_guess_segment_properties(buffer);
    } else {
        hb_buffer_set_direction(buffer, options.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, static_cast<hb_script_t>(options.script));
        hb_buffer_guess_segment_properties(buffer);  // the language
    }
    // Both features are turned off (value 0) over the whole buffer, from 0 to ~0u.
    static const hb_feature_t kNominal[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                            {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u}};
    const bool nominal = options.shaping == Shaping::Nominal;
    hb_shape(font.font(), buffer, nominal ? kNominal : nullptr, nominal ? 2 : 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    // Dividing by units per em turns font units into text sizes. For example, an advance of 1000
    // in a 2048-unit font is about 0.488.
    const double em = font.units_per_em();
    std::vector<ShapedGlyph> glyphs;
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / em, pos[i].x_offset / em,
                          pos[i].y_offset / em});
    // The buffer is freed only after info and pos are copied, because both point into it.
    hb_buffer_destroy(buffer);
    return glyphs;
}

}  // namespace pdf_viewer::engine
