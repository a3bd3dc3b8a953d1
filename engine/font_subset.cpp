/*
 * Cuts a font down with HarfBuzz's subsetter and records where each requested glyph moved. Code
 * points and explicit glyph ids go into one input, which yields a plan; the glyph map is read from
 * the plan before the plan builds the subset face, whose bytes are copied out.
 */
#include "engine/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

namespace pdf_viewer::engine {

base::Result<FontSubset> subset_font(const FontFile& font, std::u32string_view code_points,
                                     const std::set<std::uint32_t>& glyphs) {
    const auto failed = [&] { return base::fail(base::ErrorKind::Failed, "subsetting {}", font.path()); };
    // The unique_ptr deleters free the input and plan on each early return.
    std::unique_ptr<hb_subset_input_t, void (*)(hb_subset_input_t*)> input(hb_subset_input_create_or_fail(),
                                                                            hb_subset_input_destroy);
    if (!input) return failed();
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (char32_t c : code_points) hb_set_add(unicodes, c);
    hb_set_t* glyph_set = hb_subset_input_glyph_set(input.get());
    for (std::uint32_t g : glyphs) hb_set_add(glyph_set, g);
    // Hinting is dropped from the subset to keep it small.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);

    std::unique_ptr<hb_subset_plan_t, void (*)(hb_subset_plan_t*)> plan(
        hb_subset_plan_create_or_fail(font.face(), input.get()), hb_subset_plan_destroy);
    if (!plan) return failed();
    FontSubset out;
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    for (std::uint32_t g : glyphs)
        if (hb_codepoint_t kept = hb_map_get(mapping, g); kept != HB_MAP_VALUE_INVALID) out.glyph[g] = kept;
    hb_face_t* subset = hb_subset_plan_execute_or_fail(plan.get());
    if (subset == nullptr) return failed();
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    out.bytes.assign(data, data + length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    // An empty font is reported as a failure too.
    if (out.bytes.empty()) return failed();
    return out;
}

}  // namespace pdf_viewer::engine
