#pragma once
// The floating "Page n of m" pill at the bottom of the document area, with a
// chevron at each end that steps to the previous or next page. Its fading is
// the toolkit's StatusBubble; this file places and draws it.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/geometry.h"
#include "ui/frame_record.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

struct PageBubbleGeometry {
    kesa_ui::Rect pill;
    kesa_ui::Rect previous;    // the left 34 pixels
    kesa_ui::Rect next;        // the right 34 pixels
    kesa_ui::Rect hover_zone;  // where the pointer keeps the bubble visible
};

std::string page_bubble_text(std::uint32_t current, std::size_t count);

PageBubbleGeometry layout_page_bubble(kesa_ui::TextRenderer& text, const kesa_ui::Rect& document,
                                      const std::string& label, double text_size);

// Draws the bubble at `alpha` (nothing at 0) and registers its targets.
void draw_page_bubble(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                      const PageBubbleGeometry& geometry, const std::string& label, double text_size,
                      double alpha, std::optional<kesa_ui::Point> pointer, HitList& hits);

}  // namespace pdf_viewer::ui
