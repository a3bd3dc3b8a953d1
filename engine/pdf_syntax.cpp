/*
 * Reads and writes PDF objects as PdfValue trees: one recursive-descent function parses them and
 * serialize_pdf writes them back. Numbers, strings, booleans and keywords stay as Raw text, so
 * they round-trip unchanged; only names, references, arrays and dictionaries are structured.
 * PdfFile::read finds the last startxref, fills m_offsets from that cross-reference table and
 * parses the trailer. object() then parses any object by seeking to its recorded offset, and
 * pages() walks the catalog's page tree through object() and resolve().
 */
#include "engine/pdf_syntax.h"

#include <charconv>
#include <cstdlib>

namespace pdf_viewer::engine {

PdfValue PdfValue::raw(std::string text) {
    PdfValue v;
    v.text = std::move(text);
    return v;
}

PdfValue PdfValue::name(std::string name) {
    PdfValue v;
    v.kind = Kind::Name;
    v.text = std::move(name);
    return v;
}

PdfValue PdfValue::reference(std::uint32_t number) {
    PdfValue v;
    v.kind = Kind::Ref;
    v.ref = number;
    return v;
}

PdfValue PdfValue::array(std::vector<PdfValue> items) {
    PdfValue v;
    v.kind = Kind::Array;
    v.items = std::move(items);
    return v;
}

PdfValue PdfValue::dict() {
    PdfValue v;
    v.kind = Kind::Dict;
    return v;
}

// A linear search that returns the first match; parsed dictionaries may hold duplicate keys, and
// the later ones are then never found.
const PdfValue* PdfValue::find(std::string_view key) const {
    for (const auto& [k, value] : entries)
        if (k == key) return &value;
    return nullptr;
}

// Replacing in place keeps entry order; a new key goes to the end, and serialize_pdf writes
// entries in this order.
void PdfValue::set(std::string_view key, PdfValue value) {
    for (auto& [k, existing] : entries) {
        if (k == key) {
            existing = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::string(key), std::move(value));
}

// strtod must consume the whole token: "12" and "-3.5" give numbers, while "12abc", "(12)" or an
// empty text give nullopt.
std::optional<double> PdfValue::number() const {
    if (kind != Kind::Raw || text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

namespace {

bool is_white(char c) {
    // The six PDF white-space characters, NUL included.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool is_delimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// A % comment runs to the end of its line; the line break is then consumed as white space on the
// next pass.
void skip_space(std::string_view t, std::size_t& pos) {
    while (pos < t.size()) {
        if (is_white(t[pos])) {
            ++pos;
        } else if (t[pos] == '%') {
            while (pos < t.size() && t[pos] != '\n' && t[pos] != '\r') ++pos;
        } else {
            return;
        }
    }
}

// Returns an empty view, leaving `pos` unchanged, when `pos` is at a delimiter or at the end.
std::string_view regular_token(std::string_view t, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < t.size() && !is_white(t[pos]) && !is_delimiter(t[pos])) ++pos;
    return t.substr(start, pos - start);
}

bool is_unsigned(std::string_view token) {
    return !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
}

base::Error malformed(std::size_t pos) {
    return {base::ErrorKind::Corrupt, fmt::format("malformed PDF object at {}", pos)};
}

// A literal string, with its parentheses, as written.
base::Result<std::string> literal_string(std::string_view t, std::size_t& pos) {
    const std::size_t start = pos++;
    int depth = 1;
    while (pos < t.size() && depth > 0) {
        // A backslash skips the character after it, so an escaped parenthesis never changes the
        // depth; nested pairs balance, e.g. (a(b)c) goes 1, 2, 1, 0.
        if (t[pos] == '\\') {
            pos += 2;
            continue;
        }
        depth += t[pos] == '(' ? 1 : t[pos] == ')' ? -1 : 0;
        ++pos;
    }
    if (depth != 0) return std::unexpected(malformed(start));
    return std::string(t.substr(start, pos - start));
}

// After an unsigned integer: " G R" makes it a reference.
std::optional<PdfValue> reference_after(std::string_view t, std::size_t& pos, std::string_view number) {
    // Looks ahead on a copy and moves `pos` only when an unsigned generation and R follow, so in
    // [1 2 3] the numbers stay Raw while 1 0 R becomes one reference.
    std::size_t look = pos;
    skip_space(t, look);
    const std::string_view generation = regular_token(t, look);
    if (!is_unsigned(generation)) return std::nullopt;
    skip_space(t, look);
    if (regular_token(t, look) != "R") return std::nullopt;
    pos = look;
    std::uint32_t value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    PdfValue ref = PdfValue::reference(value);
    // The generation is kept so that serialize_pdf writes it back as read.
    ref.text = std::string(generation);
    return ref;
}

}  // namespace

base::Result<PdfValue> parse_pdf_value(std::string_view t, std::size_t& pos) {
    skip_space(t, pos);
    if (pos >= t.size()) return std::unexpected(malformed(pos));
    const char c = t[pos];
    // Two angle brackets open a dictionary; a single one starts a hex string, handled below.
    if (c == '<' && pos + 1 < t.size() && t[pos + 1] == '<') {
        pos += 2;
        PdfValue dict = PdfValue::dict();
        for (;;) {
            skip_space(t, pos);
            if (pos + 1 < t.size() && t[pos] == '>' && t[pos + 1] == '>') {
                pos += 2;
                return dict;
            }
            // Every key must be a name; running out of text before >> also ends here as malformed.
            if (pos >= t.size() || t[pos] != '/') return std::unexpected(malformed(pos));
            ++pos;
            std::string key(regular_token(t, pos));
            auto value = TRY(parse_pdf_value(t, pos));
            dict.entries.emplace_back(std::move(key), std::move(value));
        }
    }
    if (c == '[') {
        ++pos;
        PdfValue array = PdfValue::array();
        for (;;) {
            skip_space(t, pos);
            if (pos < t.size() && t[pos] == ']') {
                ++pos;
                return array;
            }
            // An unterminated array fails through this call once the text runs out.
            array.items.push_back(TRY(parse_pdf_value(t, pos)));
        }
    }
    if (c == '/') {
        ++pos;
        return PdfValue::name(std::string(regular_token(t, pos)));
    }
    if (c == '(') return PdfValue::raw(TRY(literal_string(t, pos)));
    if (c == '<') {
        // A hex string is kept up to and including the first >, as written.
        const auto end = t.find('>', pos);
        if (end == std::string_view::npos) return std::unexpected(malformed(pos));
        PdfValue hex = PdfValue::raw(std::string(t.substr(pos, end + 1 - pos)));
        pos = end + 1;
        return hex;
    }
    const std::string_view token = regular_token(t, pos);
    // A stray ) or ] at this point yields an empty token and fails.
    if (token.empty()) return std::unexpected(malformed(pos));
    // true, null, reals and other keywords all fall through to Raw.
    if (is_unsigned(token))
        if (auto ref = reference_after(t, pos, token)) return *ref;
    return PdfValue::raw(std::string(token));
}

std::string serialize_pdf(const PdfValue& value) {
    switch (value.kind) {
        case PdfValue::Kind::Raw:
            return value.text;
        case PdfValue::Kind::Name:
            return "/" + value.text;
        case PdfValue::Kind::Ref:
            // Values built by reference() have no generation text and are written with generation
            // 0.
            return fmt::format("{} {} R", value.ref, value.text.empty() ? "0" : value.text);
        case PdfValue::Kind::Array: {
            std::string out = "[";
            // Each item is followed by a space, so [1 2] is written as [1 2 ].
            for (const auto& item : value.items) out += serialize_pdf(item) + " ";
            return out + "]";
        }
        case PdfValue::Kind::Dict: {
            std::string out = "<<";
            for (const auto& [key, item] : value.entries) out += "/" + key + " " + serialize_pdf(item) + "\n";
            return out + ">>";
        }
    }
    return {};
}

base::Result<PdfFile> PdfFile::read(std::string bytes) {
    const auto unreadable = [] {
        return base::fail(base::ErrorKind::Corrupt,
                          "the written PDF has no cross-reference table we can read");
    };
    PdfFile file;
    file.m_bytes = std::move(bytes);
    const std::string_view t = file.m_bytes;
    const auto start = t.rfind("startxref");
    if (start == std::string_view::npos) return unreadable();
    // 9 is the length of startxref; the number after it is the byte offset of the table.
    std::size_t pos = start + 9;
    skip_space(t, pos);
    const std::string_view offset = regular_token(t, pos);
    std::from_chars(offset.data(), offset.data() + offset.size(), file.m_xref_offset);
    pos = file.m_xref_offset;
    // Only the table at the last startxref is read and its Prev is not followed, so the known
    // objects are those this table lists.
    if (t.substr(pos, 4) != "xref") return unreadable();
    pos += 4;
    for (;;) {
        skip_space(t, pos);
        const std::string_view first = regular_token(t, pos);
        // regular_token has already consumed "trailer", so the loop leaves `pos` where the trailer
        // dictionary starts.
        if (first == "trailer" || !is_unsigned(first)) break;
        skip_space(t, pos);
        const std::string_view count = regular_token(t, pos);
        std::size_t from = 0, n = 0;
        std::from_chars(first.data(), first.data() + first.size(), from);
        std::from_chars(count.data(), count.data() + count.size(), n);
        skip_space(t, pos);
        // Each entry is 20 bytes: a ten-digit offset, a space, a five-digit generation, a space,
        // the n or f type at byte 17, and a two-byte line end.
        if (pos + n * 20 > t.size()) return unreadable();
        if (file.m_offsets.size() < from + n) file.m_offsets.resize(from + n);
        // Free (f) entries leave their slot empty, and object() reports those objects as missing.
        for (std::size_t i = 0; i < n; ++i, pos += 20)
            if (t[pos + 17] == 'n') file.m_offsets[from + i] = std::strtoull(t.data() + pos, nullptr, 10);
    }
    auto trailer = parse_pdf_value(t, pos);
    if (!trailer || !trailer->is(PdfValue::Kind::Dict)) return unreadable();
    file.m_trailer = std::move(*trailer);
    return file;
}

base::Result<PdfValue> PdfFile::object(std::uint32_t number) const {
    if (number >= m_offsets.size() || !m_offsets[number])
        return base::fail(base::ErrorKind::Corrupt, "object {} is missing from the written PDF", number);
    std::size_t pos = *m_offsets[number];
    const std::string_view t = m_bytes;
    // The header tokens are skipped unchecked, so the offset alone decides which object is parsed.
    for (int i = 0; i < 3; ++i) {  // "n g obj"
        skip_space(t, pos);
        regular_token(t, pos);
    }
    return parse_pdf_value(t, pos);
}

base::Result<PdfValue> PdfFile::resolve(const PdfValue& value) const {
    if (value.is(PdfValue::Kind::Ref)) return object(value.ref);
    return value;
}

base::Status PdfFile::collect_pages(const PdfValue& node, int depth, std::vector<std::uint32_t>& out) const {
    // The depth limit bounds recursion for deep or cyclic page trees.
    if (depth > 64) return base::fail(base::ErrorKind::Corrupt, "the written PDF's page tree is too deep");
    const PdfValue* kids = node.find("Kids");
    if (kids == nullptr) return {};
    const PdfValue list = TRY(resolve(*kids));
    for (const PdfValue& kid : list.items) {
        // Direct kids are skipped; each referenced kid whose Type is not Pages counts as a page,
        // in Kids order.
        if (!kid.is(PdfValue::Kind::Ref)) continue;
        const PdfValue child = TRY(object(kid.ref));
        const PdfValue* type = child.find("Type");
        if (type != nullptr && type->text == "Pages") {
            TRY_STATUS(collect_pages(child, depth + 1, out));
        } else {
            out.push_back(kid.ref);
        }
    }
    return {};
}

base::Result<std::vector<std::uint32_t>> PdfFile::pages() const {
    const PdfValue* root_ref = m_trailer.find("Root");
    if (root_ref == nullptr) return base::fail(base::ErrorKind::Corrupt, "the written PDF has no catalog");
    const PdfValue root = TRY(resolve(*root_ref));
    const PdfValue* pages_ref = root.find("Pages");
    if (pages_ref == nullptr) return base::fail(base::ErrorKind::Corrupt, "the written PDF has no page tree");
    std::vector<std::uint32_t> out;
    TRY_STATUS(collect_pages(TRY(resolve(*pages_ref)), 0, out));
    return out;
}

}  // namespace pdf_viewer::engine
