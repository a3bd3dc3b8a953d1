/*
 * Turns prepared draw operations into PDF content-stream text. It walks the ops in order and emits
 * one q/Q block per path and per text run, mapping coordinates from the displayed page into user
 * space with user_from_page. The runs for each text op must be computed beforehand with
 * fitted_runs and passed in the same order as the TextOps. Opacity below 255 is named through a
 * GraphicsStates, which reserves one object per opacity pair in the PdfUpdate. write() must then
 * emit those objects, and resources() lists them for the page's resources alongside
 * font_resources.
 */
#include "engine/mark_content.h"

#include <fmt/format.h>

#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

namespace {

// These are the fonts that font_resources may list. A font whose object number is 0 was not
// written, so it is left out of the resources and skipped by text_content.
constexpr std::array<RunFont, 5> kRunFonts{RunFont::Helvetica, RunFont::HelveticaBold, RunFont::Sans,
                                           RunFont::SansBold, RunFont::Cjk};

std::string font_name(RunFont font) {
    // The resource name is the enum's integer value after a fixed prefix, so the content and the
    // resources agree on a font's name.
    return fmt::format("PVf{}", static_cast<int>(font));
}

// A number with at most three decimals and no trailing zeros.
std::string num(double value) {
    // Examples: 1.5 formats as "1.500" and loses its zeros to become "1.5". 2 becomes "2.000",
    // then "2.", then "2". -0.0004 rounds to "-0.000", shrinks to "-0" and is returned as "0".
    std::string text = fmt::format("{:.3f}", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string colour(Rgba c, const char* op) {
    // Channels in 0..255 become fractions in 0..1, so 255,128,0 gives "1 0.502 0 rg". Alpha is not
    // written here; it goes through a graphics state instead.
    return fmt::format("{} {} {} {}\n", num(c.r / 255.0), num(c.g / 255.0), num(c.b / 255.0), op);
}

double line_width(const std::vector<TextRun>& runs, const RunWidth& width, double size) {
    // The width is the last run's start x plus its advance, so an empty run list measures 0.
    return runs.empty() ? 0 : runs.back().x + width(runs.back(), size);
}

std::string path_content(const PageFrame& frame, const PathOp& op, GraphicsStates& states) {
    std::string out = "q\n";
    const std::uint8_t fill_alpha = op.fill ? op.fill->a : 255,
                       stroke_alpha = op.stroke ? op.stroke->color.a : 255;
    // A graphics state is named only when an opacity is below 255. A missing fill or stroke counts
    // as opaque.
    if (fill_alpha < 255 || stroke_alpha < 255) out += "/" + states.name(fill_alpha, stroke_alpha) + " gs\n";
    if (op.fill) out += colour(*op.fill, "rg");
    if (op.stroke) {
        out += colour(op.stroke->color, "RG");
        // A round stroke sets both the line join and the line cap to 1 (round); otherwise both are
        // 0.
        out += fmt::format("{} w {} j {} J\n", num(op.stroke->width), op.stroke->round ? 1 : 0,
                           op.stroke->round ? 1 : 0);
    }
    auto at = [&](Point p) {
        const Point u = user_from_page(frame, p);
        return num(u.x) + " " + num(u.y);
    };
    for (const PathSegment& s : op.segments) {
        switch (s.kind) {
            case PathSegment::Kind::Move:
                out += at(s.to) + " m\n";
                break;
            case PathSegment::Kind::Line:
                out += at(s.to) + " l\n";
                break;
            case PathSegment::Kind::Cubic:
                out += at(s.c1) + " " + at(s.c2) + " " + at(s.to) + " c\n";
                break;
            case PathSegment::Kind::Close:
                out += "h\n";
                break;
        }
    }
    // Fill and stroke paints with B, fill only with f, stroke only with S. Neither gives n, which
    // ends the path without painting it.
    out += op.fill && op.stroke ? "B\n" : op.fill ? "f\n" : op.stroke ? "S\n" : "n\n";
    return out + "Q\n";
}

std::string text_content(const PageFrame& frame, const TextOp& op, const std::vector<TextRun>& runs,
                         const SaveFonts& fonts, GraphicsStates& states) {
    std::string out;
    for (const TextRun& run : runs) {
        // Runs in a font that was not written are skipped, so the content never names a font that
        // is missing from the resources.
        if (fonts.object(run.font) == 0) continue;
        // Upright on the displayed page: the page's x axis and its upward
        // direction, as user-space vectors.
        const Point origin{op.baseline.x + run.x, op.baseline.y};
        const Point o = user_from_page(frame, origin);
        const Point right = user_from_page(frame, {origin.x + 1, origin.y});
        // Page y grows downward, so "up" is origin.y - 1. The differences from o give the Tm
        // matrix's a, b, c and d, and o gives its translation, so the glyphs stay upright on the
        // displayed page whatever the frame's rotation.
        const Point up = user_from_page(frame, {origin.x, origin.y - 1});
        out += "q\n";
        if (op.color.a < 255) out += "/" + states.name(op.color.a, 255) + " gs\n";
        out += colour(op.color, "rg");
        out += fmt::format("BT /{} {} Tf {} {} {} {} {} {} Tm {} ET\nQ\n", font_name(run.font),
                           num(op.size), num(right.x - o.x), num(right.y - o.y), num(up.x - o.x),
                           num(up.y - o.y), num(o.x), num(o.y), fonts.show(run, op.size));
    }
    return out;
}

}  // namespace

double set_width(std::string_view text, TextWeight weight, double size, const RunWidth& width) {
    return line_width(text_runs(code_points_from_utf8(text), weight, size, installed_font), width, size);
}

std::vector<TextRun> fitted_runs(const TextOp& op, const RunWidth& width) {
    const std::u32string text = code_points_from_utf8(op.text);
    auto runs = text_runs(text, op.weight, op.size, installed_font);
    // A max_width of 0 or below means the width is unlimited.
    if (op.max_width <= 0 || line_width(runs, width, op.size) <= op.max_width) return runs;
    // Binary search over prefix lengths in code points. fits always names a prefix that fits (0 to
    // start) and fails one that does not (the whole text), until the two are adjacent. Example:
    // with 10 code points, where 6 fit and 7 do not, mid 5 fits, mid 7 fails and mid 6 fits,
    // leaving fits at 6.
    std::size_t fits = 0, fails = text.size();
    while (fails - fits > 1) {
        const std::size_t mid = (fits + fails) / 2;
        const auto trial =
            text_runs(std::u32string_view(text).substr(0, mid), op.weight, op.size, installed_font);
        (line_width(trial, width, op.size) <= op.max_width ? fits : fails) = mid;
    }
    return text_runs(std::u32string_view(text).substr(0, fits), op.weight, op.size, installed_font);
}

std::string GraphicsStates::name(std::uint8_t fill_alpha, std::uint8_t stroke_alpha) {
    // The first request for a pair reserves an object number in the update; later requests reuse
    // that number and only rebuild the name.
    auto [it, added] = m_states.try_emplace({fill_alpha, stroke_alpha}, 0);
    if (added) it->second = m_update.reserve();
    // The name encodes both alphas, so fill 128 with stroke 255 gives "PVg128_255", the same name
    // resources() produces.
    return fmt::format("PVg{}_{}", fill_alpha, stroke_alpha);
}

void GraphicsStates::write() {
    // Writes every pair named so far, with ca as the fill opacity and CA as the stroke opacity,
    // each alpha/255. A name() call made after this reserves a number that only a later write()
    // fills.
    for (const auto& [alphas, number] : m_states) {
        PdfValue state = PdfValue::dict();
        state.set("Type", PdfValue::name("ExtGState"));
        state.set("ca", PdfValue::raw(num(alphas.first / 255.0)));
        state.set("CA", PdfValue::raw(num(alphas.second / 255.0)));
        m_update.write(number, state);
    }
}

PdfValue GraphicsStates::resources() const {
    PdfValue dict = PdfValue::dict();
    // Each entry uses the same name that name() returns and refers to the reserved object.
    for (const auto& [alphas, number] : m_states)
        dict.set(fmt::format("PVg{}_{}", alphas.first, alphas.second), PdfValue::reference(number));
    return dict;
}

PdfValue font_resources(const SaveFonts& fonts) {
    PdfValue dict = PdfValue::dict();
    for (RunFont font : kRunFonts)
        if (fonts.object(font) != 0) dict.set(font_name(font), PdfValue::reference(fonts.object(font)));
    return dict;
}

std::string mark_content(const PageFrame& frame, const std::vector<DrawOp>& ops,
                         const std::vector<std::vector<TextRun>>& texts, const SaveFonts& fonts,
                         GraphicsStates& states) {
    // The leading newline separates these operators from whatever content they are appended to.
    std::string out = "\n";
    std::size_t text_index = 0;
    for (const DrawOp& op : ops) {
        if (const auto* path = std::get_if<PathOp>(&op)) {
            out += path_content(frame, *path, states);
        } else {
            // texts is indexed by a counter that advances only on TextOps, so it must hold exactly
            // one entry per TextOp, in the order of ops; path ops take no entry.
            out += text_content(frame, std::get<TextOp>(op), texts[text_index++], fonts, states);
        }
    }
    return out;
}

}  // namespace pdf_viewer::engine
