#pragma once
// One-page PDFs of text in a given script, laid out by Pango and written by
// Cairo (fonts embedded, with their Unicode maps), as many producers write
// them. Optionally Thai tone marks are drawn raised by `raise` points, as
// fonts that stack marks by positioning rather than by precomposed glyphs
// draw them: that is what misleads a reader's line finding.

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <string>

namespace pdf_viewer::engine::testing {

inline bool is_thai_tone_mark(gunichar c) { return c >= 0x0E48 && c <= 0x0E4B; }

inline void write_script_pdf(const std::filesystem::path& out, const std::string& font, const std::string& text,
                             double raise = 0) {
    cairo_surface_t* surface = cairo_pdf_surface_create(out.c_str(), 612, 792);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string(font.c_str());
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_width(layout, 468 * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_text(layout, text.c_str(), -1);
    if (raise != 0) {
        const char* all = pango_layout_get_text(layout);
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (run == nullptr) continue;
            PangoGlyphString* glyphs = run->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                const gunichar c = g_utf8_get_char(all + run->item->offset + glyphs->log_clusters[i]);
                if (is_thai_tone_mark(c)) glyphs->glyphs[i].geometry.y_offset -= static_cast<int>(raise * PANGO_SCALE);
            }
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
    }
    cairo_move_to(cr, 72, 72);
    pango_cairo_show_layout(cr, layout);
    cairo_show_page(cr);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace pdf_viewer::engine::testing
