#pragma once
// The fonts a save sets text in, written once into its update: Helvetica and
// Helvetica-Bold as standard fonts (no embedding, WinAnsi encoding), and each
// embedded font as a CID-keyed TrueType font cut down to the glyphs the save
// shows (CIDs are the subset's glyph ids), with a ToUnicode map from each
// glyph to the characters it was shaped from, so that text extraction reads
// back what was written. Thread: any.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/pdf_update.h"
#include "engine/text_runs.h"

namespace pdf_viewer::engine {

class SaveFonts {
  public:
    SaveFonts();
    ~SaveFonts();
    SaveFonts(const SaveFonts&) = delete;
    SaveFonts& operator=(const SaveFonts&) = delete;

    // Notes the characters and glyphs a run sets, before write().
    void use(const TextRun& run);

    // Writes every font used. Errors: "subsetting {path}".
    base::Status write(PdfUpdate& update);

    // After write(): the font object of `font`, and the text-showing
    // operators that set `run` at text size `size` from the current text
    // position (a Tj, or for embedded fonts a TJ placing each glyph where
    // shaping put it).
    std::uint32_t object(RunFont font) const { return m_objects[index(font)]; }
    std::string show(const TextRun& run, double size) const;

  private:
    struct Embedded;
    static std::size_t index(RunFont font) { return static_cast<std::size_t>(font); }

    std::array<std::u32string, 5> m_used;
    // Per embedded font, each glyph shown and the characters it stands for.
    std::array<std::map<std::uint32_t, std::u32string>, 5> m_glyphs;
    std::array<std::uint32_t, 5> m_objects{};
    std::array<std::unique_ptr<Embedded>, 5> m_embedded;
};

}  // namespace pdf_viewer::engine
