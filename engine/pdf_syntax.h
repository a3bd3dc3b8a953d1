#pragma once
// Just enough PDF syntax to add to a file PDFium wrote: objects parsed into
// values (numbers, strings and keywords kept as their source text, so they
// are written back unchanged), the classic cross-reference table, the page
// tree, and serialisation. Thread: any.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace pdf_viewer::engine {

struct PdfValue {
    enum class Kind { Raw, Name, Ref, Array, Dict };
    Kind kind = Kind::Raw;
    std::string text;             // Raw: the token as written; Name: without the slash; Ref: the generation
    std::uint32_t ref = 0;        // Ref: the object number
    std::vector<PdfValue> items;  // Array
    std::vector<std::pair<std::string, PdfValue>> entries;  // Dict, keys without the slash

    static PdfValue raw(std::string text);
    static PdfValue name(std::string name);
    static PdfValue reference(std::uint32_t number);
    static PdfValue array(std::vector<PdfValue> items = {});
    static PdfValue dict();

    bool is(Kind k) const { return kind == k; }
    // The value under `key` of a dictionary, if any.
    const PdfValue* find(std::string_view key) const;
    // Sets `key` of a dictionary, replacing an earlier value.
    void set(std::string_view key, PdfValue value);
    // The number a Raw token holds, if it is one.
    std::optional<double> number() const;
};

// Parses the value starting at `pos` (white space and comments first),
// moving `pos` past it. Errors: "malformed PDF object at {offset}".
base::Result<PdfValue> parse_pdf_value(std::string_view text, std::size_t& pos);

std::string serialize_pdf(const PdfValue& value);

// A complete PDF in memory whose last section has a classic cross-reference
// table, as PDFium writes it.
class PdfFile {
  public:
    // Errors: "the written PDF has no cross-reference table we can read".
    static base::Result<PdfFile> read(std::string bytes);

    const std::string& bytes() const { return m_bytes; }
    std::string& bytes() { return m_bytes; }
    const PdfValue& trailer() const { return m_trailer; }
    std::size_t xref_offset() const { return m_xref_offset; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_offsets.size()); }

    // Object `number` (generation 0 only, as PDFium writes). Errors:
    // "object {n} is missing from the written PDF", parse errors.
    base::Result<PdfValue> object(std::uint32_t number) const;
    // `value` itself, or the object it refers to.
    base::Result<PdfValue> resolve(const PdfValue& value) const;
    // The object numbers of the pages, in page order.
    base::Result<std::vector<std::uint32_t>> pages() const;

  private:
    PdfFile() = default;
    base::Status collect_pages(const PdfValue& node, int depth, std::vector<std::uint32_t>& out) const;

    std::string m_bytes;
    std::vector<std::optional<std::size_t>> m_offsets;  // by object number
    PdfValue m_trailer;
    std::size_t m_xref_offset = 0;
};

}  // namespace pdf_viewer::engine
