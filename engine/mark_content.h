#pragma once
// A page's mark drawing as PDF content operators in the page's user space,
// with the graphics states (opacity) and fonts it names. Each mark is drawn
// inside its own q/Q, so nothing it sets leaks to the next. Thread: any.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mark_drawing.h"
#include "engine/page_geometry.h"
#include "engine/pdf_fonts.h"
#include "engine/pdf_update.h"
#include "engine/text_runs.h"

namespace pdf_viewer::engine {

// A run's advance width in points at `size`.
using RunWidth = std::function<double(const TextRun& run, double size)>;

// The width in points of `text` set in one line at `size`.
double set_width(std::string_view text, TextWeight weight, double size, const RunWidth& width);

// The runs `op` is set in: all of its text, or, when it has a maximum width
// and would pass it, its longest start that fits.
std::vector<TextRun> fitted_runs(const TextOp& op, const RunWidth& width);

// The opacity states of a save, shared by its pages: one object per pair of
// fill and stroke opacities used.
class GraphicsStates {
  public:
    explicit GraphicsStates(PdfUpdate& update) : m_update(update) {}
    // The resource name of the state with these opacities (0..255).
    std::string name(std::uint8_t fill_alpha, std::uint8_t stroke_alpha);
    // Writes the states named so far; every page names them all.
    void write();
    PdfValue resources() const;

  private:
    PdfUpdate& m_update;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint32_t> m_states;
};

// The font resources of the fonts `fonts` wrote, by the names the content uses.
PdfValue font_resources(const SaveFonts& fonts);

// The content drawing `ops` on a page of `frame`; `texts` holds the fitted
// runs of each TextOp in order.
std::string mark_content(const PageFrame& frame, const std::vector<DrawOp>& ops,
                         const std::vector<std::vector<TextRun>>& texts, const SaveFonts& fonts,
                         GraphicsStates& states);

}  // namespace pdf_viewer::engine
