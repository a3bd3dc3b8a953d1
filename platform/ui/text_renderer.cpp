/*
 * Wraps Pango for measuring, caret positions, character boxes and drawing, and every one of these
 * funnels into ensure_layout, which returns a cached PangoLayout for the text and style or builds
 * one. The cache is a most-recently-used list plus a hash index of iterators into it: a hit moves
 * its entry to the front, and an insert evicts from the back once the capacity is passed. Layouts
 * embed the text scale, so set_text_scale empties the cache. Returned layouts belong to the cache
 * and stay valid only until a later call evicts them.
 */
#include "platform/ui/text_renderer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <pango/pangocairo.h>

#include "platform/ui/scene.h"

namespace kesa_ui {

// One cached layout with its key; the key is kept so eviction can erase the matching index entry.
struct TextRenderer::Entry {
    std::string key;
    PangoLayout* layout;  // owned
};

namespace {

// Regular, and any value outside the enum, give normal weight.
PangoWeight pango_weight(Weight weight) {
    switch (weight) {
    case Weight::Medium: return PANGO_WEIGHT_MEDIUM;
    case Weight::Semibold: return PANGO_WEIGHT_SEMIBOLD;
    case Weight::Bold: return PANGO_WEIGHT_BOLD;
    case Weight::Regular: break;
    }
    return PANGO_WEIGHT_NORMAL;
}

PangoAlignment pango_alignment(TextAlign align) {
    switch (align) {
    case TextAlign::Centre: return PANGO_ALIGN_CENTER;
    case TextAlign::End: return PANGO_ALIGN_RIGHT;
    case TextAlign::Start: break;
    }
    return PANGO_ALIGN_LEFT;
}

// Pango needs valid UTF-8 without NUL bytes; file names and PDF metadata may
// be neither. Invalid sequences and NULs become U+FFFD.
std::string valid_utf8(std::string_view text) {
    // Validates from p up to the first bad byte, copies the good prefix, substitutes one
    // replacement character for that single byte and resumes after it; e.g. 'a', one invalid byte,
    // 'b' becomes "a", U+FFFD, "b".
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* bad = nullptr;
        if (g_utf8_validate(p, end - p, &bad)) {
            out.append(p, end);
            break;
        }
        out.append(p, bad);
        out += "\xEF\xBF\xBD";
        p = bad + 1;
    }
    return out;
}

}  // namespace

// Lists the families of the default Cairo font map and compares names case-insensitively in ASCII,
// stopping at the first match; only the array itself is freed here.
bool font_available(std::string_view family) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]),
                                   std::string(family).c_str()) == 0;
    g_free(families);
    return found;
}

// A capacity of 0 is raised to 1, so the layout ensure_layout has just inserted is never evicted
// before it is returned.
TextRenderer::TextRenderer(std::string family, std::size_t cache_capacity)
    : m_family(std::move(family)), m_capacity(cache_capacity == 0 ? 1 : cache_capacity) {
    m_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Unhinted metrics keep widths identical at every scale factor, so layout
    // does not shift between the window and a screenshot.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    // Unrounded glyph positions keep fractional advances, in line with the unhinted metrics above.
    pango_context_set_round_glyph_positions(m_context, FALSE);
}

TextRenderer::~TextRenderer() {
    for (auto& entry : m_entries) g_object_unref(entry.layout);
    g_object_unref(m_context);
}

void TextRenderer::set_text_scale(double scale) {
    // The negated comparison also rejects NaN, besides zero and negative scales; an unchanged
    // scale keeps the cache.
    if (!(scale > 0) || scale == m_text_scale) return;
    m_text_scale = scale;
    // The cache key holds no scale, so every layout built at the old size must be dropped rather
    // than reused.
    for (auto& entry : m_entries) g_object_unref(entry.layout);
    m_entries.clear();
    m_index.clear();
}

PangoLayout* TextRenderer::ensure_layout(std::string_view text, const TextStyle& style) {
    // The resolved name is what enters the key, so an empty family and the renderer's own family
    // share entries.
    const std::string& family = style.family.empty() ? m_family : style.family;
    // Size and wrap width are rounded in the key to three and two decimals, so styles differing
    // below that share one layout.
    std::string key = fmt::format("{}\x1f{}\x1f{:.3f}\x1f{}\x1f{:.2f}\x1f{}\x1f{}", family,
                                  static_cast<int>(style.weight), style.size,
                                  static_cast<int>(style.align), style.wrap_width, text.size(),
                                  text);
    if (auto it = m_index.find(key); it != m_index.end()) {
        ++m_hits;
        // Moving the node within the list keeps every iterator valid, so the index needs no
        // update.
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        return it->second->layout;
    }
    ++m_misses;
    PangoLayout* layout = pango_layout_new(m_context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    pango_font_description_set_weight(font, pango_weight(style.weight));
    // The pixel size is the style size times the text scale, at least 1; e.g. 14 at scale 1.5
    // gives 21 px, set as 21 × PANGO_SCALE Pango units.
    const double px = std::max(style.size * m_text_scale, 1.0);
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    } else {
        const std::string safe = valid_utf8(text);
        pango_layout_set_text(layout, safe.data(), static_cast<int>(safe.size()));
    }
    // Without a positive wrap width the layout gets no width, so it never wraps and the style's
    // alignment is not applied.
    if (style.wrap_width > 0) {
        pango_layout_set_width(layout, static_cast<int>(style.wrap_width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, pango_alignment(style.align));
    }
    m_entries.push_front(Entry{key, layout});
    m_index.emplace(std::move(key), m_entries.begin());
    // Evicts from the least recently used end, unreferencing each layout and erasing its key,
    // until the list fits the capacity.
    while (m_entries.size() > m_capacity) {
        g_object_unref(m_entries.back().layout);
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
    return layout;
}

Size TextRenderer::measure_styled(std::string_view text, const TextStyle& style) {
    PangoLayout* layout = ensure_layout(text, style);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Wrapped, aligned lines can start to the right of the layout's origin, so the width runs from
    // the origin to the logical box's right edge; unwrapped text uses the box width alone.
    const double width = style.wrap_width > 0 ? static_cast<double>(logical.x + logical.width)
                                              : static_cast<double>(logical.width);
    return {width / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

Size TextRenderer::measure(std::string_view text, double size) {
    return measure_styled(text, TextStyle(size));
}

Size TextRenderer::measure_weighted(std::string_view text, double size, Weight weight) {
    return measure_styled(text, TextStyle(size, weight));
}

double TextRenderer::index_to_x(std::string_view text, const TextStyle& style, std::size_t byte_index) {
    // Any index past the end is clamped to the text size and so gives the end of the run.
    byte_index = std::min(byte_index, text.size());
    PangoLayout* layout = ensure_layout(text, style);
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, static_cast<int>(byte_index), &pos);
    return static_cast<double>(pos.x) / PANGO_SCALE;
}

std::vector<TextRenderer::CharBox> TextRenderer::char_boxes(std::string_view text,
                                                            const TextStyle& style) {
    std::vector<CharBox> boxes;
    // The loop steps by UTF-8 characters, so invalid text returns before any layout is built.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return boxes;
    PangoLayout* layout = ensure_layout(text, style);
    // One box per code point, at the byte offset where it starts, taken from the same cached
    // layout that drawing uses.
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const int index = static_cast<int>(p - text.data());
        PangoRectangle r;
        pango_layout_index_to_pos(layout, index, &r);
        // Right-to-left runs report a negative width.
        const double x0 = std::min(r.x, r.x + r.width) / double(PANGO_SCALE);
        const double x1 = std::max(r.x, r.x + r.width) / double(PANGO_SCALE);
        const double y0 = r.y / double(PANGO_SCALE);
        boxes.push_back({static_cast<std::size_t>(index), g_utf8_get_char(p),
                         Rect{x0, y0, x1, y0 + r.height / double(PANGO_SCALE)}});
    }
    return boxes;
}

void TextRenderer::draw_text_styled(Scene& scene, std::string_view text, Point origin,
                                    Color color, const TextStyle& style) {
    // Empty text draws nothing and creates no cache entry.
    if (text.empty()) return;
    scene.show_layout(ensure_layout(text, style), origin, color);
}

void TextRenderer::draw_text(Scene& scene, std::string_view text, Point origin, Color color,
                             double size) {
    draw_text_styled(scene, text, origin, color, TextStyle(size));
}

void TextRenderer::draw_text_weighted(Scene& scene, std::string_view text, Point origin,
                                      Color color, double size, Weight weight) {
    draw_text_styled(scene, text, origin, color, TextStyle(size, weight));
}

}  // namespace kesa_ui
