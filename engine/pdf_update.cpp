/*
 * Appends an incremental update to a PdfFile's bytes. Objects are written one after another at the
 * end and each offset is noted in m_offsets. finish() then writes a cross-reference table for just
 * those objects, plus a trailer whose Prev points at the file's earlier table. finish() must come
 * last, after every add and write.
 */
#include "engine/pdf_update.h"

#include <fmt/format.h>

namespace pdf_viewer::engine {

PdfUpdate::PdfUpdate(PdfFile& file) : m_file(file), m_next(file.size()) {
    // The newline puts the first appended obj header at the start of a line.
    if (!file.bytes().empty() && file.bytes().back() != '\n') file.bytes() += '\n';
}

void PdfUpdate::begin_object(std::uint32_t number) {
    m_offsets[number] = m_file.bytes().size();
    m_file.bytes() += fmt::format("{} 0 obj\n", number);
}

void PdfUpdate::write(std::uint32_t number, const PdfValue& value) {
    begin_object(number);
    m_file.bytes() += serialize_pdf(value);
    m_file.bytes() += "\nendobj\n";
}

void PdfUpdate::write_stream(std::uint32_t number, PdfValue dict, std::string_view data) {
    dict.set("Length", PdfValue::raw(std::to_string(data.size())));
    begin_object(number);
    std::string& out = m_file.bytes();
    out += serialize_pdf(dict);
    out += "\nstream\n";
    out += data;
    out += "\nendstream\nendobj\n";
}

std::uint32_t PdfUpdate::add(const PdfValue& value) {
    const std::uint32_t number = reserve();
    write(number, value);
    return number;
}

std::uint32_t PdfUpdate::add_stream(PdfValue dict, std::string_view data) {
    const std::uint32_t number = reserve();
    write_stream(number, std::move(dict), data);
    return number;
}

void PdfUpdate::finish() {
    std::string& out = m_file.bytes();
    const std::size_t xref = out.size();
    out += "xref\n";
    // One subsection per run of consecutive object numbers.
    for (auto it = m_offsets.begin(); it != m_offsets.end();) {
        auto end = it;
        std::uint32_t count = 0;
        while (end != m_offsets.end() && end->first == it->first + count) ++end, ++count;
        out += fmt::format("{} {}\n", it->first, count);
        // Each entry is ten digits, a space, 00000, a space, n and CR LF, which makes up the 20
        // bytes that PdfFile::read steps by.
        for (; it != end; ++it) out += fmt::format("{:010} 00000 n\r\n", it->second);
    }
    PdfValue trailer = PdfValue::dict();
    trailer.set("Size", PdfValue::raw(std::to_string(m_next)));
    // Root, Info and ID are copied so the updated file keeps the same catalog and identifiers.
    for (const char* key : {"Root", "Info", "ID"})
        if (const PdfValue* value = m_file.trailer().find(key)) trailer.set(key, *value);
    trailer.set("Prev", PdfValue::raw(std::to_string(m_file.xref_offset())));
    out += "trailer\n" + serialize_pdf(trailer) + fmt::format("\nstartxref\n{}\n%%EOF\n", xref);
}

}  // namespace pdf_viewer::engine
