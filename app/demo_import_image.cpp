/*
 * Draws a fixed picture with cairo on an RGB image surface and writes it as a PNG. draw_board
 * paints, in order, a grey frame, a light board, a title, three notes with shadows, a bar chart
 * with its axis and a caption. The fill and text helpers set the source colour on every call, so
 * no colour carries over between shapes. write_demo_import_image holds the surface and the context
 * in unique_ptrs, so both are released on every return.
 */
#include "app/demo_import_image.h"

#include <array>
#include <memory>

#include <cairo.h>
#include <fmt/format.h>

namespace pdf_viewer::app {
namespace {

// At two pixels per point, the 816-pixel height is 408 points.
constexpr int kWidth = 1224;  // two pixels per point of the 612-point page it becomes
constexpr int kHeight = 816;

struct Rgb {
    double r, g, b;
};

// cairo_fill consumes the path, so each rectangle starts a fresh one.
void fill(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// cairo places text with its baseline at (x, y), so `y` is the bottom of the letters rather than
// their top.
void text(cairo_t* cr, double x, double y, double size, const char* s, Rgb c) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s);
}

void draw_board(cairo_t* cr) {
    constexpr Rgb kBoard{0.96, 0.96, 0.93}, kInk{0.16, 0.2, 0.3}, kFrame{0.55, 0.57, 0.6};
    // The whole image is filled with the frame colour, then the board covers all but a 24-pixel
    // border: 1224 − 48 = 1176 wide.
    fill(cr, 0, 0, kWidth, kHeight, kFrame);
    fill(cr, 24, 24, kWidth - 48, kHeight - 48, kBoard);
    text(cr, 72, 120, 54, "Launch review board", kInk);

    struct Note {
        double x, y;
        Rgb colour;
        const char* line;
    };
    const std::array<Note, 3> notes{{{72, 190, {1.0, 0.9, 0.45}, "Fix the cover"},
                                     {352, 230, {0.62, 0.88, 0.7}, "Check figures"},
                                     {632, 180, {0.98, 0.7, 0.78}, "Ship Friday"}}};
    for (const Note& note : notes) {
        // The shadow is drawn first, offset 6 right and 8 down, so the note painted over it leaves
        // only that offset visible.
        fill(cr, note.x + 6, note.y + 8, 240, 200, {0.8, 0.8, 0.76});
        fill(cr, note.x, note.y, 240, 200, note.colour);
        text(cr, note.x + 22, note.y + 110, 28, note.line, kInk);
    }

    // A bar chart in the lower right, with its axis.
    constexpr double kBase = 740, kLeft = 760;
    const std::array<double, 5> heights{120, 210, 170, 280, 240};
    // Bar i starts at x = 760 + 70·i and is 48 wide, so the fifth bar spans 1040–1088. Each bar
    // rises from y 740, the tallest (280) reaching y 460.
    for (std::size_t i = 0; i < heights.size(); ++i)
        fill(cr, kLeft + 70 * double(i), kBase - heights[i], 48, heights[i], {0.23, 0.45, 0.85});
    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    cairo_set_line_width(cr, 4);
    // The vertical axis runs at x 740 from y 420 (740 − 320) down to the base. The horizontal axis
    // then runs along the base to x 1120.
    cairo_move_to(cr, kLeft - 20, kBase - 320);
    cairo_line_to(cr, kLeft - 20, kBase);
    cairo_line_to(cr, kLeft + 360, kBase);
    cairo_stroke(cr);
    text(cr, 72, 720, 30, "Imported from a photo", kInk);
}

}  // namespace

std::filesystem::path demo_import_image_path() {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    // temp_directory_path reports failure through `error` rather than throwing, and the fallback
    // keeps the path usable.
    if (error) dir = "/tmp";
    return dir / kDemoImportFileName;
}

base::Status write_demo_import_image(const std::filesystem::path& path) {
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    draw_board(cr.get());
    // The flush makes all drawing reach the surface's pixels before the PNG is written from them.
    cairo_surface_flush(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    // Only the PNG write is checked; its cairo status text becomes the reason in the Io error.
    if (status != CAIRO_STATUS_SUCCESS)
        return base::fail(base::ErrorKind::Io, "writing the demo import image {}: {}", path.string(),
                          cairo_status_to_string(status));
    return {};
}

}  // namespace pdf_viewer::app
