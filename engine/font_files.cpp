/*
 * Locates font files through fontconfig and wraps each in a HarfBuzz blob, face and font whose
 * scale is set to the font's units per em, so HarfBuzz reports metrics in font units that the
 * methods divide down to sizes or thousandths. A FontFile comes from a path or from bytes it keeps
 * itself, and either way is built only through load, which fails on a missing blob or a face
 * without glyphs. find_font keeps one file per role for the whole process, looking it up on first
 * request under a mutex and returning the same pointer afterwards.
 */
#include "engine/font_files.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cctype>
#include <mutex>
#include <optional>
#include <string_view>

namespace pdf_viewer::engine {

std::unique_ptr<FontFile> FontFile::open(const std::string& path) {
    std::unique_ptr<FontFile> file(new FontFile);
    file->m_path = path;
    // hb_blob_create_from_file_or_fail gives nullptr for an unreadable file, which load turns into
    // a failed open.
    if (!file->load(hb_blob_create_from_file_or_fail(path.c_str()))) return nullptr;
    return file;
}

std::unique_ptr<FontFile> FontFile::from_bytes(std::vector<std::uint8_t> bytes, std::string name) {
    std::unique_ptr<FontFile> file(new FontFile);
    file->m_path = std::move(name);
    file->m_bytes = std::move(bytes);
    // The blob does not copy: it points into m_bytes, which must outlive it; the destructor
    // releases the blob in its body, before the members are destroyed.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file->m_bytes.data()),
                                     static_cast<unsigned>(file->m_bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    if (!file->load(blob)) return nullptr;
    return file;
}

bool FontFile::load(hb_blob_t* blob) {
    m_blob = blob;
    if (m_blob == nullptr) return false;
    m_face = hb_face_create(m_blob, 0);
    if (hb_face_get_glyph_count(m_face) == 0) return false;
    // Clamped to at least 1 so the divisions below and in the other methods never divide by zero.
    m_upem = std::max(hb_face_get_upem(m_face), 1u);
    m_font = hb_font_create(m_face);
    // With the scale equal to the units per em, advances and extents come back in font units; for
    // example, an advance of 1229 in a 2048-unit font is 0.6 of a size.
    hb_font_set_scale(m_font, static_cast<int>(m_upem), static_cast<int>(m_upem));
    hb_font_extents_t extents{};
    // When HarfBuzz has no extents, the 0.8 and 0.2 defaults stay; the descender is negative in
    // HarfBuzz and is negated to keep descent positive.
    if (hb_font_get_h_extents(m_font, &extents)) {
        m_ascent = static_cast<double>(extents.ascender) / m_upem;
        m_descent = -static_cast<double>(extents.descender) / m_upem;
    }
    // A non-empty 'glyf' table marks TrueType outlines; CFF fonts have none.
    hb_blob_t* glyf = hb_face_reference_table(m_face, HB_TAG('g', 'l', 'y', 'f'));
    m_truetype = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    return true;
}

std::uint32_t FontFile::glyph(char32_t code_point) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_font, code_point, &glyph) ? glyph : 0;
}

double FontFile::glyph_advance(std::uint32_t glyph) const {
    // For example, 1229 units in a 2048-unit font gives 1000 * 1229 / 2048, about 600.
    return 1000.0 * hb_font_get_glyph_h_advance(m_font, glyph) / m_upem;
}

std::array<int, 4> FontFile::bounding_box() const {
    // The 'head' table: xMin, yMin, xMax, yMax as 16-bit values at byte 36.
    hb_blob_t* head = hb_face_reference_table(m_face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(head, &length));
    // The fallback box, in thousandths, when the 'head' table is absent or shorter than its 44
    // bytes up to yMax.
    std::array<int, 4> box{0, -200, 1000, 900};
    if (data != nullptr && length >= 44)
        for (int i = 0; i < 4; ++i) {
            // Big-endian signed 16-bit values, scaled from font units to thousandths: xMin -1000
            // in a 2048-unit font becomes -488.
            const auto v = static_cast<std::int16_t>((data[36 + 2 * i] << 8) | data[37 + 2 * i]);
            box[i] = static_cast<int>(1000.0 * v / m_upem);
        }
    hb_blob_destroy(head);
    return box;
}

std::string FontFile::postscript_name() const {
    char buffer[64] = {};
    unsigned size = sizeof buffer;
    // The name is cut to what fits in the buffer, leaving a terminating zero.
    hb_ot_name_get_utf8(m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
    std::string name;
    // Only letters, digits and '-' are kept, so spaces and other punctuation drop out of the name.
    for (char c : std::string_view(buffer))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') name.push_back(c);
    return name.empty() ? "Font" : name;
}

std::span<const std::uint8_t> FontFile::data() const {
    unsigned length = 0;
    const char* data = hb_blob_get_data(m_blob, &length);
    return {reinterpret_cast<const std::uint8_t*>(data), length};
}

FontFile::~FontFile() {
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
}

bool FontFile::covers(char32_t code_point) const {
    hb_codepoint_t glyph = 0;
    // Unlike glyph, a lookup that succeeds but yields glyph 0 also counts as uncovered.
    return hb_font_get_nominal_glyph(m_font, code_point, &glyph) && glyph != 0;
}

double FontFile::advance(char32_t code_point) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(m_font, code_point, &glyph)) return 0;
    return static_cast<double>(hb_font_get_glyph_h_advance(m_font, glyph)) / m_upem;
}

namespace {

struct Wanted {
    const char* pattern;  // fontconfig pattern
    const char* family;   // the family the match must have; nullptr accepts any
};

// The file fontconfig matches for `wanted`, when its family is the one asked
// for and (if `truetype_only`) its outlines are TrueType.
std::optional<std::string> match_file(const Wanted& wanted, bool truetype_only) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted.pattern));
    if (pattern == nullptr) return std::nullopt;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return std::nullopt;
    std::optional<std::string> path;
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    // FcFontMatch returns its closest font even when the family is absent, so a named family is
    // checked against the match case-insensitively to reject substitutes.
    const bool family_ok = wanted.family == nullptr ||
                           (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                            FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(wanted.family)) == 0);
    const bool format_ok =
        !truetype_only || (FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                           std::string_view(reinterpret_cast<char*>(format)) == "TrueType");
    if (family_ok && format_ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
    return path;
}

std::unique_ptr<FontFile> locate(FontRole role) {
    static constexpr std::array<Wanted, 2> kHandwriting{
        {{"Dancing Script", "Dancing Script"}, {"serif:italic", nullptr}}};
    static constexpr std::array<Wanted, 2> kSans{{{"DejaVu Sans", "DejaVu Sans"}, {"sans-serif", nullptr}}};
    static constexpr std::array<Wanted, 2> kSansBold{
        {{"DejaVu Sans:bold", "DejaVu Sans"}, {"sans-serif:bold", nullptr}}};
    static constexpr std::array<Wanted, 2> kCjk{
        {{"Droid Sans Fallback", "Droid Sans Fallback"}, {"IPAGothic", "IPAGothic"}}};
    const auto& wanted = role == FontRole::Handwriting ? kHandwriting
                         : role == FontRole::Sans      ? kSans
                         : role == FontRole::SansBold  ? kSansBold
                                                       : kCjk;
    // Handwriting is only drawn as outlines and may be any format; the other roles must be
    // TrueType, checked both by fontconfig's format and by the loaded 'glyf' table.
    const bool truetype_only = role != FontRole::Handwriting;
    for (const Wanted& w : wanted) {
        auto path = match_file(w, truetype_only);
        if (!path) continue;
        if (auto file = FontFile::open(*path); file && (!truetype_only || file->is_truetype())) return file;
    }
    spdlog::warn("no font for {} text in saved PDFs", static_cast<int>(role));
    return nullptr;
}

}  // namespace

const FontFile* find_font(FontRole role) {
    // Never freed: a save may still run on the worker while the process exits.
    static auto* const mutex = new std::mutex;
    static auto* const fonts = new std::array<std::optional<std::unique_ptr<FontFile>>, 4>;
    std::lock_guard lock(*mutex);
    // The role's enum value indexes the four slots; an engaged slot, even one holding nullptr
    // after a failed search, is never searched again.
    auto& slot = (*fonts)[static_cast<std::size_t>(role)];
    if (!slot) {
        // A failed FcInit leaves the slot empty, so the next call tries again.
        if (!FcInit()) return nullptr;
        slot = locate(role);
    }
    return slot->get();
}

}  // namespace pdf_viewer::engine
