// Feeds arbitrary bytes to the view-operation decoder. Whatever decodes must
// encode and decode again to the same operation; nothing may crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/pdf_operation.h"

using namespace pdf_viewer::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    auto decoded = decode_operation(kOperationType, json);
    if (!decoded || !*decoded) return 0;
    const std::string encoded = encode_operation(**decoded);
    auto again = decode_operation(kOperationType, encoded);
    if (!again || !*again || **again != **decoded) std::abort();
    // Another type is never decoded.
    if (auto other = decode_operation("pdf_viewer.action", json); !other || *other) std::abort();
    return 0;
}
