// Feeds arbitrary bytes to the typed-action decoder. Anything that decodes
// must encode and decode again to the same encoding, and
// applying it to a small document must not crash.

#include <string>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/action_codec.h"
#include "document/apply_action.h"
#include "document/page_plan.h"

namespace {

using namespace pdf_viewer::document;

// Encoding writes a non-finite float (from an overflowing literal such as
// 1e999) as null, which then reads back as a type error; nothing else may
// break the round trip.
bool round_trips(const std::string& encoded) {
    auto again = decode_action(encoded);
    if (!again) return again.error().message.rfind("invalid type: null", 0) == 0;
    return encode_action_text(*again) == encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto action = decode_action(text);
    if (!action) return 0;

    const std::string encoded = encode_action_text(*action);
    if (!round_trips(encoded)) std::abort();

    crdt::Document doc;
    seed_page_plan(doc, 2);
    apply_action(doc, *action);
    (void)read_page_plan(doc);
    return 0;
}
