/*
 * Converts point lists and strokes to and from their stored text form. Formatting writes two
 * decimals per coordinate. Parsing splits the text into tokens at whitespace, splits each token at
 * commas and reads numbers with std::from_chars, so results do not depend on the locale.
 */
#include "document/point_text.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

namespace pdf_viewer::document {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal number exactly as written: no surrounding spaces, no locale. A
// single leading '+' is accepted, as in the usual float syntax.
std::optional<double> parse_number(std::string_view text) {
    // std::from_chars rejects a leading '+', so one is stripped first: "+1.5" reads as 1.5, while
    // "+-1", "++1" and a lone "+" are left to fail.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters fail the whole number, so "1.5x" gives none.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Point> parse_point(std::string_view piece) {
    auto comma = piece.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view first = piece.substr(0, comma);
    std::string_view rest = piece.substr(comma + 1);
    // Without a second comma, find yields npos and substr takes the rest: "1,2,3" gives (1,2),
    // while "1" gives none.
    std::string_view second = rest.substr(0, rest.find(','));
    auto x = parse_number(first);
    auto y = parse_number(second);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

}  // namespace

std::string format_points(const std::vector<Point>& points) {
    std::string out;
    // 14 characters per point is only a size estimate; longer values just grow the string.
    out.reserve(points.size() * 14);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) out += ' ';
        fmt::format_to(std::back_inserter(out), "{:.2f},{:.2f}", points[i].x, points[i].y);
    }
    return out;
}

std::string format_strokes(const std::vector<Stroke>& strokes) {
    std::string out;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (i > 0) out += ';';
        out += format_points(strokes[i]);
    }
    return out;
}

std::vector<Point> parse_points(std::string_view text) {
    std::vector<Point> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start)
            if (auto point = parse_point(text.substr(start, i - start))) out.push_back(*point);
    }
    return out;
}

std::vector<Stroke> parse_strokes(std::string_view text) {
    std::vector<Stroke> out;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(';', start);
        // When no ';' follows, npos - start exceeds the size and substr clamps to the remaining
        // text. Empty text therefore yields one empty stroke.
        out.push_back(parse_points(text.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace pdf_viewer::document
