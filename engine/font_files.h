#pragma once
// The font files a saved PDF draws text with beyond the standard Helvetica:
// found once per process through fontconfig and kept open for HarfBuzz,
// which measures, shapes, outlines and subsets them. Thread: any; the
// process-wide lookup is guarded.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

typedef struct hb_blob_t hb_blob_t;
typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace pdf_viewer::engine {

enum class FontRole {
    Handwriting,  // typed signatures, as the window sets them
    Sans,         // text Helvetica cannot encode: Greek, Cyrillic, Arabic, ...
    SansBold,
    Cjk,  // Chinese, Japanese and Korean text
};

class FontFile {
  public:
    // Opens the font at `path`; nullptr when HarfBuzz finds no glyphs in it.
    static std::unique_ptr<FontFile> open(const std::string& path);
    // A font held in memory (a subset), named `name` in messages.
    static std::unique_ptr<FontFile> from_bytes(std::vector<std::uint8_t> bytes, std::string name);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const std::string& path() const { return m_path; }
    // Whether the font maps `code_point` to a glyph.
    bool covers(char32_t code_point) const;
    // The advance of the glyph of `code_point`, in text sizes (0 when uncovered).
    double advance(char32_t code_point) const;
    // Ascent and descent (both positive), in text sizes.
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    // Whether the outlines are TrueType's, which PDF embeds as they are.
    bool is_truetype() const { return m_truetype; }
    // The glyph of `code_point` (0, the blank glyph, when uncovered).
    std::uint32_t glyph(char32_t code_point) const;
    // A glyph's advance in thousandths of the text size.
    double glyph_advance(std::uint32_t glyph) const;
    // The font's bounding box in thousandths: x0, y0, x1, y1.
    std::array<int, 4> bounding_box() const;
    // The PostScript name, or "Font" when it has none.
    std::string postscript_name() const;
    // The font file's bytes.
    std::span<const std::uint8_t> data() const;

    hb_face_t* face() const { return m_face; }
    hb_font_t* font() const { return m_font; }  // scaled to the font's units per em
    unsigned units_per_em() const { return m_upem; }

  private:
    FontFile() = default;
    bool load(hb_blob_t* blob);

    std::string m_path;
    std::vector<std::uint8_t> m_bytes;  // backs m_blob for fonts held in memory
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    unsigned m_upem = 1000;
    double m_ascent = 0.8;
    double m_descent = 0.2;
    bool m_truetype = false;
};

// The process's font for `role`, or nullptr when none is installed: Dancing
// Script (else a serif italic) for handwriting; DejaVu Sans for Sans; a
// TrueType CJK font (Droid Sans Fallback, else IPAGothic) for Cjk. Embedded
// roles accept TrueType fonts only.
const FontFile* find_font(FontRole role);

}  // namespace pdf_viewer::engine
