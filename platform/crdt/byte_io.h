#pragma once
// Bounded little readers and writers for the binary encodings: LEB128
// varints, zigzag integers, raw bytes. Every read is checked against the
// remaining input, so hostile bytes end in an error, never an overrun.

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace crdt {

// Hashes a byte string (an actor id, say) for unordered containers.
struct HashOfBytes {
    std::size_t operator()(const std::vector<std::uint8_t>& b) const {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void byte(std::uint8_t b) { m_out.push_back(b); }
    void uvarint(std::uint64_t v) {
        while (v >= 0x80) {
            m_out.push_back(static_cast<std::uint8_t>(v) | 0x80);
            v >>= 7;
        }
        m_out.push_back(static_cast<std::uint8_t>(v));
    }
    void svarint(std::int64_t v) {
        uvarint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void raw(std::span<const std::uint8_t> bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }
    void raw(std::string_view text) {
        auto p = reinterpret_cast<const std::uint8_t*>(text.data());
        m_out.insert(m_out.end(), p, p + text.size());
    }
    void blob(std::span<const std::uint8_t> bytes) { uvarint(bytes.size()); raw(bytes); }
    void text(std::string_view t) { uvarint(t.size()); raw(t); }
    void f64(double d) {
        std::uint8_t b[8];
        std::memcpy(b, &d, 8);  // little-endian hosts only, as is every target we build for
        raw(std::span<const std::uint8_t>(b, 8));
    }

private:
    std::vector<std::uint8_t>& m_out;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> in) : m_in(in) {}

    std::size_t remaining() const { return m_in.size() - m_pos; }
    std::size_t position() const { return m_pos; }
    bool at_end() const { return m_pos == m_in.size(); }

    base::Result<std::uint8_t> byte() {
        if (m_pos >= m_in.size()) return truncated();
        return m_in[m_pos++];
    }
    // Rejects overlong encodings so that every value has exactly one form.
    base::Result<std::uint64_t> uvarint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_in.size()) return truncated();
            std::uint8_t b = m_in[m_pos++];
            if (shift == 63 && b > 1) break;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (b == 0 && shift != 0) return base::fail(base::ErrorKind::Corrupt, "overlong varint");
                return v;
            }
        }
        return base::fail(base::ErrorKind::Corrupt, fmt::format("varint too long at byte {}", m_pos));
    }
    base::Result<std::int64_t> svarint() {
        std::uint64_t u = TRY(uvarint());
        return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
    }
    // A count of items that each take at least `min_item_bytes` of the input:
    // refusing counts the input cannot hold bounds every allocation.
    base::Result<std::size_t> count(std::size_t min_item_bytes) {
        std::uint64_t n = TRY(uvarint());
        if (min_item_bytes > 0 && n > remaining() / min_item_bytes)
            return base::fail(base::ErrorKind::Corrupt,
                              fmt::format("count {} exceeds the {} bytes left at byte {}", n, remaining(), m_pos));
        return static_cast<std::size_t>(n);
    }
    base::Result<std::span<const std::uint8_t>> raw(std::size_t n) {
        if (n > remaining()) return truncated();
        auto s = m_in.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    base::Result<std::span<const std::uint8_t>> blob() {
        std::uint64_t n = TRY(uvarint());
        if (n > remaining()) return truncated();
        return raw(static_cast<std::size_t>(n));
    }
    base::Result<std::string_view> text() {
        auto s = TRY(blob());
        return std::string_view(reinterpret_cast<const char*>(s.data()), s.size());
    }
    base::Result<double> f64() {
        auto s = TRY(raw(8));
        double d;
        std::memcpy(&d, s.data(), 8);
        return d;
    }

private:
    std::unexpected<base::Error> truncated() const {
        return base::fail(base::ErrorKind::Corrupt, fmt::format("truncated at byte {}", m_pos));
    }

    std::span<const std::uint8_t> m_in;
    std::size_t m_pos = 0;
};

}  // namespace crdt
