/*
 * Draws a person's badge. initials_of picks up to two word-initial characters from a name, and
 * color_for_initials hashes those initials into a fixed palette. draw_at fills a circle in that
 * colour, centres the initials in it and rings it with the theme's surface colour. The UTF-8
 * helpers keep a multi-byte initial whole, so only single-byte characters are upper-cased.
 */
#include "platform/ui/avatar.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

constexpr std::array<Color, 8> kPalette = {
    Color::hex(0x2f6fde), Color::hex(0x1f8a70), Color::hex(0xc2410c), Color::hex(0x8b3fd9),
    Color::hex(0xbe185d), Color::hex(0x0e7490), Color::hex(0x4d7c0f), Color::hex(0xa16207),
};
constexpr double kInitialsScale = 0.42;  // of the diameter

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes of the UTF-8 character starting at `at`.
std::string_view character_at(std::string_view text, std::size_t at) {
    // The lead byte gives the expected length: 0xf0 and above is four bytes, 0xe0 and above three,
    // 0xc0 and above two, anything lower one. That length is then cut at the text's end and at the
    // first byte that is not a continuation, so a malformed sequence yields a shorter slice.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xf0)
        length = 4;
    else if (lead >= 0xe0)
        length = 3;
    else if (lead >= 0xc0)
        length = 2;
    length = std::min(length, text.size() - at);
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return text.substr(at, i);
    return text.substr(at, length);
}

std::string initial(std::string_view text, std::size_t at) {
    std::string out(character_at(text, at));
    if (out.size() == 1) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

}  // namespace

std::string Avatar::initials_of(std::string_view name) {
    std::size_t first_word = std::string_view::npos;
    std::size_t last_word = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A word starts at a non-space at index 0 or after a space; e.g. "ada  lovelace" has
        // starts 0 and 5 and gives "AL", while a single word gives one initial.
        if (is_space(name[i]) || (i > 0 && !is_space(name[i - 1]))) continue;
        if (first_word == std::string_view::npos) first_word = i;
        last_word = i;
    }
    if (first_word == std::string_view::npos) return "?";
    std::string out = initial(name, first_word);
    if (last_word != first_word) out += initial(name, last_word);
    return out;
}

Color Avatar::color_for_initials(std::string_view initials) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : initials) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return kPalette[hash % kPalette.size()];
}

void Avatar::draw_at(Scene& scene, TextRenderer& text, const Theme& theme, Point origin, double diameter,
                     std::string_view name) {
    const std::string initials = initials_of(name);
    const Point centre{origin.x + diameter / 2, origin.y + diameter / 2};
    const Color ground = color_for_initials(initials);
    scene.fill_circle(centre, diameter / 2, ground);
    // Divides by the renderer's text scale, floored at 1e-6 so a zero scale cannot divide by zero.
    const double size = diameter * kInitialsScale / std::max(text.text_scale(), 1e-6);
    const Size measured = text.measure_weighted(initials, size, Weight::Semibold);
    text.draw_text_weighted(scene, initials, {centre.x - measured.width / 2, centre.y - measured.height / 2},
                            Colors::on_accent(ground), size, Weight::Semibold);
    // A hairline of the card's surface keeps the badge apart from what it overlaps.
    scene.stroke_circle(centre, diameter / 2, theme.colors.surface, 1.0);
}

}  // namespace kesa_ui
