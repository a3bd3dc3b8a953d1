/*
 * Records which characters and glyphs each run font sets across a save, writes those fonts into a
 * PdfUpdate, and turns runs into text-showing operators. use() fills m_used and m_glyphs for each
 * font. write() then reads that state once: it adds standard Type1 dictionaries for the two
 * Helvetica faces, and for the other fonts it subsets the installed font, embeds it through
 * write_cid_font and keeps the subset and its glyph map in m_embedded. show() depends on that last
 * step, because a font with no Embedded entry falls back to single-byte WinAnsi codes, so it must
 * run after write().
 */
#include "engine/pdf_fonts.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/font_subset.h"

namespace pdf_viewer::engine {

// Filled by write(); show() uses `glyph` (cut.glyph) to turn a shaped glyph id into the CID
// written in the content stream.
struct SaveFonts::Embedded {
    std::unique_ptr<FontFile> subset;
    std::map<std::uint32_t, std::uint32_t> glyph;  // the installed font's glyph id -> the subset's
};

SaveFonts::SaveFonts() = default;
SaveFonts::~SaveFonts() = default;

void SaveFonts::use(const TextRun& run) {
    m_used[index(run.font)] += run.text;
    auto& glyphs = m_glyphs[index(run.font)];
    for (const RunGlyph& g : run.glyphs) {
        // A glyph shown for different characters reads back as the first.
        std::u32string& text = glyphs[g.glyph];
        // An earlier empty text does not count, and a later run's characters replace it.
        if (text.empty()) text = g.text;
    }
}

namespace {

PdfValue number(double value) {
    // The cast truncates toward zero, so 12.9 writes "12" and -3.7 writes "-3".
    return PdfValue::raw(fmt::format("{}", static_cast<long long>(value)));
}

// A number with at most two decimals and no trailing zeros.
std::string real(double value) {
    std::string text = fmt::format("{:.2f}", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // Small negatives such as -0.001 format as "-0.00" and reach this point as "-0", which is
    // written as "0".
    return text == "-0" ? "0" : text;
}

PdfValue standard_font(const char* base) {
    PdfValue font = PdfValue::dict();
    font.set("Type", PdfValue::name("Font"));
    font.set("Subtype", PdfValue::name("Type1"));
    font.set("BaseFont", PdfValue::name(base));
    font.set("Encoding", PdfValue::name("WinAnsiEncoding"));
    return font;
}

std::string compressed(std::span<const std::uint8_t> data) {
    // compressBound is zlib's worst-case output size, so one buffer suffices; the string is then
    // shrunk to the bytes compress2 wrote, or empty on failure.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, data.data(), static_cast<uLong>(data.size()),
                  6) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::string utf16be_hex(std::u32string_view text) {
    std::string hex;
    for (char32_t c : text) {
        // Basic-plane characters are one UTF-16 unit; others become a surrogate pair, e.g. U+1F600
        // gives v = 0xF600, high 0xD83D and low 0xDE00.
        if (c < 0x10000) {
            hex += fmt::format("{:04X}", static_cast<unsigned>(c));
            continue;
        }
        const unsigned v = static_cast<unsigned>(c) - 0x10000;
        hex += fmt::format("{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    }
    return hex;
}

// Maps each glyph back to the characters it was shaped from: a ligature to
// several, a joining form to its letter.
std::string to_unicode_cmap(const std::map<std::uint32_t, std::u32string>& glyphs) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = glyphs.begin();
    while (it != glyphs.end()) {
        // A bfchar block holds at most 100 entries, so 250 glyphs are written as blocks of 100,
        // 100 and 50.
        const std::size_t block = std::min<std::size_t>(100, std::distance(it, glyphs.end()));
        cmap += fmt::format("{} beginbfchar\n", block);
        for (std::size_t i = 0; i < block; ++i, ++it)
            cmap += fmt::format("<{:04X}> <{}>\n", it->first, utf16be_hex(it->second));
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A Type0 font over a CIDFontType2 whose CIDs are the subset's glyph ids;
// `glyphs` maps those the save shows to their characters.
std::uint32_t write_cid_font(PdfUpdate& update, const FontFile& subset,
                             const std::map<std::uint32_t, std::u32string>& glyphs, std::size_t tag) {
    const std::string name = fmt::format("PV{:c}{:c}{:c}{:c}+{}", char('A' + tag), char('A' + tag / 26 % 26),
                                         'A', 'A', subset.postscript_name());
    const auto data = subset.data();
    PdfValue file_dict = PdfValue::dict();
    file_dict.set("Filter", PdfValue::name("FlateDecode"));
    // Length1 is the font program's uncompressed size, which FontFile2 needs alongside the
    // FlateDecode data.
    file_dict.set("Length1", number(double(data.size())));
    const std::uint32_t file = update.add_stream(std::move(file_dict), compressed(data));

    const auto box = subset.bounding_box();
    PdfValue descriptor = PdfValue::dict();
    descriptor.set("Type", PdfValue::name("FontDescriptor"));
    descriptor.set("FontName", PdfValue::name(name));
    descriptor.set("Flags", PdfValue::raw("32"));
    descriptor.set("FontBBox",
                   PdfValue::array({number(box[0]), number(box[1]), number(box[2]), number(box[3])}));
    descriptor.set("ItalicAngle", PdfValue::raw("0"));
    descriptor.set("Ascent", number(subset.ascent() * 1000));
    descriptor.set("Descent", number(-subset.descent() * 1000));
    descriptor.set("CapHeight", number(subset.ascent() * 1000));
    descriptor.set("StemV", PdfValue::raw("80"));
    descriptor.set("FontFile2", PdfValue::reference(file));

    PdfValue widths = PdfValue::array();
    // Each shown CID gets a one-element width array, e.g. "5 [556]", in the same thousandths of
    // the size that show() moves its pen by.
    for (const auto& entry : glyphs) {
        widths.items.push_back(number(entry.first));
        widths.items.push_back(PdfValue::array({PdfValue::raw(real(subset.glyph_advance(entry.first)))}));
    }
    PdfValue system = PdfValue::dict();
    system.set("Registry", PdfValue::raw("(Adobe)"));
    system.set("Ordering", PdfValue::raw("(Identity)"));
    system.set("Supplement", PdfValue::raw("0"));
    PdfValue cid = PdfValue::dict();
    cid.set("Type", PdfValue::name("Font"));
    cid.set("Subtype", PdfValue::name("CIDFontType2"));
    cid.set("BaseFont", PdfValue::name(name));
    cid.set("CIDSystemInfo", std::move(system));
    cid.set("FontDescriptor", PdfValue::reference(update.add(descriptor)));
    cid.set("W", std::move(widths));
    // Identity makes each CID the subset glyph id itself, which is why show() can write the mapped
    // glyph id directly.
    cid.set("CIDToGIDMap", PdfValue::name("Identity"));

    PdfValue font = PdfValue::dict();
    font.set("Type", PdfValue::name("Font"));
    font.set("Subtype", PdfValue::name("Type0"));
    font.set("BaseFont", PdfValue::name(name));
    font.set("Encoding", PdfValue::name("Identity-H"));
    font.set("DescendantFonts", PdfValue::array({PdfValue::reference(update.add(cid))}));
    font.set("ToUnicode", PdfValue::reference(update.add_stream(PdfValue::dict(), to_unicode_cmap(glyphs))));
    return update.add(font);
}

}  // namespace

// Fonts are visited in a fixed order, and a font no run used is skipped, so its object number
// stays 0 and it has no Embedded entry.
base::Status SaveFonts::write(PdfUpdate& update) {
    for (RunFont font :
         {RunFont::Helvetica, RunFont::HelveticaBold, RunFont::Sans, RunFont::SansBold, RunFont::Cjk}) {
        const std::u32string& used = m_used[index(font)];
        if (used.empty()) continue;
        if (font == RunFont::Helvetica || font == RunFont::HelveticaBold) {
            m_objects[index(font)] =
                update.add(standard_font(font == RunFont::Helvetica ? "Helvetica" : "Helvetica-Bold"));
            continue;
        }
        const FontFile* installed = installed_font(font);
        // Without an installed font this run font gets no object, and show() writes its runs as
        // WinAnsi codes.
        if (installed == nullptr) continue;
        const std::set<char32_t> distinct(used.begin(), used.end());
        std::set<std::uint32_t> shown;
        for (const auto& entry : m_glyphs[index(font)]) shown.insert(entry.first);
        // An error returns at once; fonts handled earlier in the loop are already written into the
        // update.
        auto cut = TRY(subset_font(*installed, std::u32string(distinct.begin(), distinct.end()), shown));
        auto subset = FontFile::from_bytes(std::move(cut.bytes), installed->path());
        if (!subset) return base::fail(base::ErrorKind::Failed, "subsetting {}", installed->path());
        std::map<std::uint32_t, std::u32string> glyphs;
        for (const auto& [glyph, text] : m_glyphs[index(font)])
            if (auto kept = cut.glyph.find(glyph); kept != cut.glyph.end() && kept->second != 0 && !text.empty())
                glyphs.emplace(kept->second, text);
        m_objects[index(font)] = write_cid_font(update, *subset, glyphs, index(font));
        // The unfiltered cut.glyph is kept, so show() still finds glyphs that have no characters.
        m_embedded[index(font)] = std::make_unique<Embedded>(Embedded{std::move(subset), std::move(cut.glyph)});
    }
    return {};
}

std::string SaveFonts::show(const TextRun& run, double size) const {
    const auto& embedded = m_embedded[index(run.font)];
    if (!embedded) {
        std::string hex = "<";
        // Characters outside WinAnsi become '?', each code written as two hex digits in one Tj
        // string.
        for (char32_t c : run.text) hex += fmt::format("{:02X}", winansi_code(c).value_or('?'));
        return hex + "> Tj";
    }
    // Each glyph goes where shaping put it: the pen moves by the font's
    // widths, so a glyph whose shaped position differs gets a TJ adjustment
    // (in thousandths of the size) and one raised or lowered a text rise.
    std::string out = "[";
    bool open_hex = false;
    double pen = 0, target = 0, rise = 0;
    for (const RunGlyph& g : run.glyphs) {
        const auto kept = embedded->glyph.find(g.glyph);
        // A glyph missing from the subset map is shown as CID 0.
        const std::uint32_t cid = kept == embedded->glyph.end() ? 0 : kept->second;
        // pen is where the font's own widths have moved, target where shaping's advances put the
        // pen, both in thousandths of the size; e.g. pen 500, target 520 and x_offset 0 give a
        // move of 20.
        const double move = target + g.x_offset * 1000 - pen;
        // A changed vertical offset closes the array, sets the text rise in text-space units
        // (y_offset times size) and reopens it.
        if (g.y_offset * size != rise) {
            rise = g.y_offset * size;
            out += fmt::format("{}] TJ {} Ts [", open_hex ? ">" : "", real(rise));
            open_hex = false;
        }
        // Moves under 0.005 would print as 0 through real(). A TJ number shifts the next glyph
        // left by value/1000 of the size, hence the negation: a move of 20 writes -20.
        if (std::abs(move) >= 0.005) {
            out += fmt::format("{}{} ", open_hex ? ">" : "", real(-move));
            open_hex = false;
            pen += move;
        }
        // Glyphs with no adjustment between them share one hex string, e.g. <00050006>.
        out += fmt::format("{}{:04X}", open_hex ? "" : "<", cid);
        open_hex = true;
        pen += embedded->subset->glyph_advance(cid);
        target += g.advance * 1000;
    }
    out += open_hex ? ">] TJ" : "] TJ";
    // A rise left set would shift whatever text the stream shows next, so it is reset to 0.
    return rise != 0 ? out + " 0 Ts" : out;
}

}  // namespace pdf_viewer::engine
