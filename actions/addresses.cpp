/*
 * Builds the colon-separated text addresses of the viewer's resources, each a fixed "pdf.<kind>:"
 * prefix followed by its parts. Every part that comes from data passes through
 * encode_address_part. Numeric parts (outline position, search index, page) are formatted
 * directly, because digits can never contain a separator.
 */
#include "actions/addresses.h"

#include <fmt/format.h>

namespace pdf_viewer::actions {

std::string document_id(const std::optional<std::string>& record_id, bool sample) {
    // An empty record id counts as absent, so it falls back to a built-in id rather than producing
    // an address with an empty first part.
    if (record_id && !record_id->empty()) return *record_id;
    return std::string(sample ? kSampleDocumentId : kPlainDocumentId);
}

std::string encode_address_part(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (char ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        // Escaping works on single bytes, so every byte of a multi-byte UTF-8 character (all 0x80
        // or above) passes unchanged. For example, "a:b" becomes "a%3Ab" and "50%" becomes
        // "50%25"; escaping '%' too keeps an escaped part unambiguous.
        if (c == '%' || c == ':' || c < 0x20 || c == 0x7f) out += fmt::format("%{:02X}", c);
        else out += ch;
    }
    return out;
}

std::string document_address(std::string_view doc) {
    return fmt::format("pdf.document:{}", encode_address_part(doc));
}

std::string page_address(std::string_view doc, std::string_view entry_id) {
    return fmt::format("pdf.page:{}:{}", encode_address_part(doc), encode_address_part(entry_id));
}

std::string outline_address(std::string_view doc, std::size_t position) {
    return fmt::format("pdf.outline:{}:{}", encode_address_part(doc), position);
}

std::string search_address(std::string_view doc) { return fmt::format("pdf.search:{}", encode_address_part(doc)); }

std::string search_result_address(std::string_view doc, std::string_view key, std::size_t index, std::uint64_t page) {
    return fmt::format("pdf.search-result:{}:{}:{}:{}", encode_address_part(doc), encode_address_part(key), index,
                       page);
}

std::string annotation_address(std::string_view id) {
    return fmt::format("pdf.annotation:{}", encode_address_part(id));
}

std::string comment_address(std::string_view id) { return fmt::format("pdf.comment:{}", encode_address_part(id)); }

std::string reply_address(std::string_view comment_id, std::string_view reply_id) {
    return fmt::format("pdf.reply:{}:{}", encode_address_part(comment_id), encode_address_part(reply_id));
}

std::string signature_address(std::string_view id) {
    return fmt::format("pdf.signature:{}", encode_address_part(id));
}

}  // namespace pdf_viewer::actions
