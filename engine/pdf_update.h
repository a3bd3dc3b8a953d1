#pragma once
// An incremental update appended to a PDF in memory: new and replaced
// objects, then a cross-reference section for them and a trailer that
// points back to the file's own (/Prev). Readers see the file as if those
// objects had been written in it. Thread: any.

#include <cstdint>
#include <map>
#include <string_view>

#include "engine/pdf_syntax.h"

namespace pdf_viewer::engine {

class PdfUpdate {
  public:
    // Appends to `file`'s bytes; `file` must outlive the update.
    explicit PdfUpdate(PdfFile& file);

    // A fresh object number.
    std::uint32_t reserve() { return m_next++; }
    // Writes (or replaces) object `number`.
    void write(std::uint32_t number, const PdfValue& value);
    // Writes a stream object; its /Length is set here.
    void write_stream(std::uint32_t number, PdfValue dict, std::string_view data);
    std::uint32_t add(const PdfValue& value);
    std::uint32_t add_stream(PdfValue dict, std::string_view data);

    // Appends the cross-reference section and the trailer.
    void finish();

  private:
    void begin_object(std::uint32_t number);

    PdfFile& m_file;
    std::uint32_t m_next;
    std::map<std::uint32_t, std::size_t> m_offsets;
};

}  // namespace pdf_viewer::engine
