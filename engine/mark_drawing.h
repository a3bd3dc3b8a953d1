#pragma once
// A page's review marks as plain drawing operations in page space (points,
// origin at the displayed page's top-left, y down): filled and stroked paths,
// and text runs to be set in PDF fonts. Building them needs no PDF library,
// so their geometry is tested on its own; mark_content writes them as PDF
// content. Thread: any.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "document/projections.h"
#include "engine/mark_style.h"
#include "engine/page_geometry.h"

namespace pdf_viewer::engine {

struct PathSegment {
    enum class Kind { Move, Line, Cubic, Close };
    Kind kind = Kind::Move;
    Point to;      // the end point (unused by Close)
    Point c1, c2;  // control points of a cubic
};

struct StrokeLook {
    Rgba color;
    double width = 1;
    bool round = false;  // round joins and caps; else miter joins and butt caps
};

struct PathOp {
    std::vector<PathSegment> segments;
    std::optional<Rgba> fill;  // non-zero winding
    std::optional<StrokeLook> stroke;
};

enum class TextWeight { Regular, Bold };

struct TextOp {
    std::string text;  // UTF-8, one line
    TextWeight weight = TextWeight::Regular;
    double size = 10;
    Point baseline;  // where the run's baseline starts
    Rgba color;
    double max_width = 0;  // > 0: the run is cut to fit this width
};

using DrawOp = std::variant<PathOp, TextOp>;

// A path builder whose segments are ready for a PathOp.
class PathShape {
  public:
    PathShape& move_to(Point p);
    PathShape& line_to(Point p);
    PathShape& cubic_to(Point c1, Point c2, Point to);
    // A quadratic curve from the current point, as the equivalent cubic.
    PathShape& quad_to(Point control, Point to);
    PathShape& close();
    PathShape& rect(double x0, double y0, double x1, double y1);
    PathShape& rounded_rect(double x0, double y0, double x1, double y1, double radius);

    std::vector<PathSegment> take() { return std::move(m_segments); }
    bool empty() const { return m_segments.empty(); }

  private:
    std::vector<PathSegment> m_segments;
    Point m_current;
};

// The outlines of a typed signature's name in the handwriting font, centred
// in `area` (page space) as the window sets it; nothing when no font is
// available. Provided by the handwriting module; a parameter so tests can
// build marks without fonts.
using HandwritingOutline = std::vector<PathSegment> (*)(std::string_view text, double x0, double y0,
                                                        double x1, double y1);

// The width in points of one line of text as a save sets it.
using LineWidth = std::function<double(std::string_view text, TextWeight weight, double size)>;

// The marks of one page, in the window's order: annotations, then
// signatures, each as given.
struct PageMarkSet {
    PageSize page;  // the page as displayed, which note texts keep inside
    std::vector<const document::Annotation*> annotations;
    std::vector<const document::Signature*> signatures;
};

// A note's annotation id to the body of the first comment of its thread.
using NoteTexts = std::unordered_map<std::string_view, std::string_view>;

// The drawing of `marks`; a note whose first comment has text other than
// white space gets that text beside its marker, one run per line, wrapped
// and placed (right of the marker where there is room, else left of it;
// raised near the page's foot) so that it stays inside the page.
std::vector<DrawOp> mark_drawing(const PageMarkSet& marks, const NoteTexts& note_texts,
                                 const LineWidth& line_width, HandwritingOutline handwriting);

// The first comment of each note's thread, from comments in thread order.
NoteTexts note_texts_of(const std::vector<document::Comment>& comments);

}  // namespace pdf_viewer::engine
