/*
 * Turns a signature's text into glyph outlines in page space. The text is split into runs by the
 * first font in a handwriting, sans, CJK chain that covers each character, and each run is shaped
 * in its font. The shaped line's width and the area's height set the size, and each glyph's
 * outline is then drawn through HarfBuzz callbacks that scale it and flip it into page space.
 */
#include "engine/handwriting.h"

#include <hb.h>

#include <algorithm>
#include <array>

#include "engine/font_files.h"
#include "engine/text_encoding.h"
#include "engine/text_shaping.h"

namespace pdf_viewer::engine {

namespace {

// Shrinking to fit the width stops at this size, so a long name may still run past the area.
constexpr double kMinShrunkSize = 7;

struct PlacedGlyph {
    const FontFile* font;
    hb_codepoint_t glyph;
    double x, y;  // offset from the line start and baseline, in font units per em (1.0 = one size)
};

struct ShapedLine {
    std::vector<PlacedGlyph> glyphs;
    double width = 0;                // in sizes
    double ascent = 0, descent = 0;  // in sizes, the largest of the fonts used
};

const FontFile* font_for(char32_t c, const std::array<const FontFile*, 3>& chain) {
    for (const FontFile* f : chain)
        if (f != nullptr && f->covers(c)) return f;
    // When no font covers a character, it stays in the handwriting font.
    return chain[0];
}

void shape_run(ShapedLine& line, const FontFile* font, std::u32string_view text) {
    for (const ShapedGlyph& g : shape_text(*font, text, ShapeOptions{})) {
        // Each glyph's x is the run's pen position plus its shaping offset, so runs of different
        // fonts continue one another along the line.
        line.glyphs.push_back({font, g.glyph, line.width + g.x_offset, g.y_offset});
        line.width += g.advance;
    }
    line.ascent = std::max(line.ascent, font->ascent());
    line.descent = std::max(line.descent, font->descent());
}

ShapedLine shape_line(std::u32string_view text, const std::array<const FontFile*, 3>& chain) {
    ShapedLine line;
    std::size_t start = 0;
    while (start < text.size()) {
        const FontFile* font = font_for(text[start], chain);
        // Extends the run while the same font is chosen; "Ab" followed by a character only the CJK
        // font has gives two runs.
        std::size_t end = start + 1;
        while (end < text.size() && font_for(text[end], chain) == font) ++end;
        shape_run(line, font, text.substr(start, end - start));
        start = end;
    }
    return line;
}

// Receives a glyph's outline in font units (y up) and places it in page space.
struct OutlineSink {
    PathShape* path;
    double origin_x, baseline, scale;
    // Font y grows up; subtracting it from the baseline makes page y grow downward, matching the
    // baseline set below the area's top.
    Point at(float x, float y) const { return {origin_x + x * scale, baseline - y * scale}; }
};

hb_draw_funcs_t* outline_funcs() {
    // Built once and made immutable, so each thread shares the same callbacks; the sink passed as
    // draw data carries the per-glyph position.
    static hb_draw_funcs_t* const funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                auto* s = static_cast<OutlineSink*>(d);
                s->path->move_to(s->at(x, y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                auto* s = static_cast<OutlineSink*>(d);
                s->path->line_to(s->at(x, y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                auto* s = static_cast<OutlineSink*>(d);
                s->path->quad_to(s->at(cx, cy), s->at(x, y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
               float x, float y, void*) {
                auto* s = static_cast<OutlineSink*>(d);
                s->path->cubic_to(s->at(c1x, c1y), s->at(c2x, c2y), s->at(x, y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) {
                static_cast<OutlineSink*>(d)->path->close();
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

void draw_glyph(const PlacedGlyph& g, OutlineSink& sink) {
#if HB_VERSION_ATLEAST(7, 0, 0)
    hb_font_draw_glyph(g.font->font(), g.glyph, outline_funcs(), &sink);
#else
    hb_font_get_glyph_shape(g.font->font(), g.glyph, outline_funcs(), &sink);
#endif
}

}  // namespace

double handwriting_size(double area_height) {
    // An area 20 high gives 17; 5 gives 9 and 50 gives 30.
    return std::clamp(0.85 * area_height, 9.0, 30.0);
}

std::vector<PathSegment> handwriting_outline(std::string_view text, double x0, double y0, double x1,
                                             double y1) {
    const std::array<const FontFile*, 3> chain{find_font(FontRole::Handwriting), find_font(FontRole::Sans),
                                               find_font(FontRole::Cjk)};
    // Without a handwriting font there is nothing to draw; the other two fonts may be absent, and
    // font_for skips them.
    if (chain[0] == nullptr) return {};
    const std::u32string code_points = code_points_from_utf8(text);
    const ShapedLine line = shape_line(code_points, chain);
    const double area_width = x1 - x0;
    double size = handwriting_size(y1 - y0);
    if (line.width * size > area_width && line.width > 0)
        size = std::max(size * area_width / (line.width * size), kMinShrunkSize);

    const double width = line.width * size, height = (line.ascent + line.descent) * size;
    const double left = (x0 + x1) / 2 - width / 2;
    // The line's ascent and descent box is centred vertically; the baseline lies ascent below its
    // top.
    const double baseline = (y0 + y1) / 2 - height / 2 + line.ascent * size;
    PathShape path;
    for (const PlacedGlyph& g : line.glyphs) {
        // Converts the font's units to page units at the chosen size, for fonts with different
        // units per em alike.
        const double scale = size / g.font->units_per_em();
        OutlineSink sink{&path, left + g.x * size, baseline - g.y * size, scale};
        draw_glyph(g, sink);
    }
    return path.take();
}

}  // namespace pdf_viewer::engine
