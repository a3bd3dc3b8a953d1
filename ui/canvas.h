#pragma once
// The document area: each visible page as a card (shadows, white paper, its
// picture or content blocks, its review marks, an edge), the page overlays
// (region being dragged, search matches, text selection), the mark being
// drawn, and the scroll bars. Everything is decided beforehand into a
// CanvasFrame; drawing only reads it.
// Thread: UI thread only.

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/display_document.h"
#include "platform/ui/cached_layer.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/prepared_image.h"
#include "ui/marks.h"
#include "ui/page_content.h"
#include "ui/page_list.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

inline constexpr std::string_view kUnreadablePageText = "This page could not be read";
inline constexpr std::string_view kAwaitingPageText = "Waiting for the imported page…";

// Overlays of one page, in page units.
struct PageOverlays {
    std::optional<kesa_ui::Rect> region;
    std::vector<kesa_ui::Rect> matches;
    std::vector<kesa_ui::Rect> current_match;
    std::vector<kesa_ui::Rect> selection;
};

struct VisiblePage {
    std::size_t index = 0;  // 0-based display position
    kesa_ui::Rect rect;     // the page's slot on screen
    PageSource source = PageSource::Raster;
    const kesa_ui::PreparedImage* bitmap = nullptr;      // borrowed from the page cache for this frame
    std::uint64_t picture_generation = 0;                // names `bitmap` in the stamps
    const std::vector<engine::ContentBlock>* blocks = nullptr;  // for Blocks pages
    const PageContentLayout* layout = nullptr;
    PageMarks marks;     // drawn into the page's cached layer
    PageMarks floating;  // drawn over the layer each frame (a note being dragged)
    PageOverlays overlays;
    // Change whenever what their layers show would: `content_stamp` the
    // picture or blocks at this zoom; `layer_stamp` those with the marks and
    // the selected mark. Equal stamps reuse the last layer.
    std::uint64_t content_stamp = 0;
    std::uint64_t layer_stamp = 0;
};

// The mark being drawn, in screen points, in the current colour.
struct MarkPreview {
    enum class Kind { Highlight, Ink } kind = Kind::Highlight;
    kesa_ui::Rect rect;                 // Highlight
    std::vector<kesa_ui::Point> points; // Ink
    kesa_ui::Color color;
    double zoom = 1.0;
};

struct CanvasFrame {
    kesa_ui::Rect document;
    double zoom = 1.0;
    std::vector<VisiblePage> pages;
    std::optional<MarkPreview> preview;
};

// The cached pictures of one page: its content alone (a picture scaled to
// the slot is costly to draw again), and the content with the review marks,
// which each frame copies. A review change repaints the second from the
// first.
struct PageLayer {
    kesa_ui::CachedLayer content;
    kesa_ui::CachedLayer marked;
};

// Page layers by page index. Drawing keeps them up to date; the owner drops
// those of pages no longer shown.
using PageLayers = std::map<std::size_t, PageLayer>;

void draw_canvas(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                 const CanvasFrame& frame, const kesa_ui::ViewportState& viewport, PageLayers& layers);

}  // namespace pdf_viewer::ui
