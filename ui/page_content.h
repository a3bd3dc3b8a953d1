#pragma once
// Pages drawn from content blocks rather than from a rendered picture (the
// built-in sample and the text pages of the fallback reader): the blocks are
// laid out top to bottom in page units, and the same layout yields the
// page's text with a box for every character, so selection, highlighting and
// search work on these pages as on rendered ones.
// Thread: UI thread only.

#include <cstddef>
#include <vector>

#include "engine/display_document.h"
#include "engine/text_layer.h"
#include "platform/ui/geometry.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

inline constexpr double kContentMargin = 64;  // page units from the left edge to the text

struct LaidOutBlock {
    std::size_t block = 0;  // index into the page's blocks
    kesa_ui::Rect box;      // page units: the block's own extent (a figure's panel)
    kesa_ui::Point caption; // a figure's caption origin
};

struct PageContentLayout {
    std::vector<LaidOutBlock> blocks;
    // The blocks' texts joined by line breaks, with character boxes in page units.
    engine::TextLayer text;
    double bottom = 0;  // page units: where the last block ends
};

PageContentLayout layout_page_content(kesa_ui::TextRenderer& text,
                                      const std::vector<engine::ContentBlock>& blocks,
                                      double page_width);

// Draws a laid-out page with its top-left at `origin` (screen) at `zoom`.
void draw_page_content(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                       const std::vector<engine::ContentBlock>& blocks, const PageContentLayout& layout,
                       kesa_ui::Point origin, double zoom);

}  // namespace pdf_viewer::ui
