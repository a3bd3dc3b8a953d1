/*
 * Generates benchmark data deterministically from a 32-bit seed: Mulberry32 yields doubles in [0,
 * 1), and pick, hex, coord and color turn those draws into indices, hex strings, coordinates and
 * colours. make_annotation and pick_op consume draws from a caller-owned generator in a fixed
 * order, so changing the order or number of draws shifts every later value.
 */
#pragma once
// The review-document workload shared with the peer scripts: the same seeded
// random stream (mulberry32) and the same data shapes, so every
// implementation performs the same logical operations in the same order.

#include <cmath>
#include <cstdint>
#include <string>

namespace bench {

class Mulberry32 {
public:
    explicit Mulberry32(std::uint32_t seed) : m_a(seed) {}
    // Each call advances the state by a fixed increment, mixes it, and divides by 2^32, so the
    // result lies in [0, 1) and never reaches 1.
    double operator()() {
        m_a += 0x6D2B79F5u;
        std::uint32_t t = (m_a ^ (m_a >> 15)) * (1u | m_a);
        t = (t + ((t ^ (t >> 7)) * (61u | t))) ^ t;
        return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
    }

private:
    std::uint32_t m_a;
};

inline constexpr const char* kKinds[] = {"highlight", "underline", "strikeout", "note", "ink",
                                         "rect",      "ellipse",   "arrow",     "freetext", "stamp"};
inline constexpr const char* kAuthors[] = {"alice", "bob", "carol", "dave"};

// Truncation maps a draw to 0..n-1; for n = 16, a draw of 0.99 gives 15.
inline int pick(Mulberry32& rng, int n) { return static_cast<int>(rng() * n); }

inline std::string hex(Mulberry32& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back("0123456789abcdef"[pick(rng, 16)]);
    return s;
}
// A 2-decimal coordinate, never integral.
inline double coord(Mulberry32& rng, double max) { return std::floor(rng() * max * 100 + 0.5) / 100 + 0.01; }
inline std::string color(Mulberry32& rng) { return "#" + hex(rng, 6); }

struct Annotation {
    std::string id;
    std::int64_t page;
    std::string page_id;
    std::string kind;
    std::string color;
    std::string author;
    double x, y, w, h;
};

// Consumes 41 draws in this order: page, id (16), page_id (12), kind, color (6), author, then x,
// y, w and h.
inline Annotation make_annotation(Mulberry32& rng) {
    Annotation a;
    a.page = 1 + pick(rng, 500);
    a.id = "a-" + hex(rng, 16);
    a.page_id = "p-" + hex(rng, 12);
    a.kind = kKinds[pick(rng, 10)];
    a.color = color(rng);
    a.author = kAuthors[pick(rng, 4)];
    a.x = coord(rng, 600);
    a.y = coord(rng, 800);
    a.w = coord(rng, 200);
    a.h = coord(rng, 60);
    return a;
}

inline constexpr int kBuild = 10000;
inline constexpr int kUpdate = 10000;
inline constexpr int kDelete = 5000;
inline constexpr int kReads = 100;
inline constexpr int kW5Base = 1000;
inline constexpr int kW5Ops = 5000;

enum class W5Op { Append, Update, Delete, Move };
// Uses one draw, and the cumulative thresholds give Append 25%, Update 45%, Delete 15% and Move
// 15%.
inline W5Op pick_op(Mulberry32& rng) {
    double r = rng();
    if (r < 0.25) return W5Op::Append;
    if (r < 0.70) return W5Op::Update;
    if (r < 0.85) return W5Op::Delete;
    return W5Op::Move;
}

}  // namespace bench
