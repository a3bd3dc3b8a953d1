#include "engine/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

namespace pdf_viewer::engine {

base::Result<std::vector<std::uint8_t>> subset_font(const FontFile& font, std::u32string_view code_points) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) return base::fail(base::ErrorKind::Failed, "subsetting {}", font.path());
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (char32_t c : code_points) hb_set_add(unicodes, c);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* subset = hb_subset_or_fail(font.face(), input);
    hb_subset_input_destroy(input);
    if (subset == nullptr) return base::fail(base::ErrorKind::Failed, "subsetting {}", font.path());
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::vector<std::uint8_t> bytes(data, data + length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (bytes.empty()) return base::fail(base::ErrorKind::Failed, "subsetting {}", font.path());
    return bytes;
}

}  // namespace pdf_viewer::engine
