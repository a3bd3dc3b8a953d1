#pragma once
// The page rail's drawing: the title band, each visible thumbnail (the page's
// picture, grey bars for a page drawn from blocks, or white paper), the
// current page's accent outline, page numbers, the dragged thumbnail on top,
// then the widget's scroll bar, add button and menu.
// Thread: UI thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/cached_layer.h"
#include "platform/ui/geometry.h"
#include "platform/ui/prepared_image.h"
#include "engine/display_document.h"
#include "ui/page_content.h"
#include "platform/ui/forward.h"

namespace pdf_viewer::ui {

struct RailThumbnail {
    const kesa_ui::PreparedImage* bitmap = nullptr;  // borrowed for the frame
    std::uint64_t picture_generation = 0;            // names `bitmap` in the layer's stamp
    const PageContentLayout* layout = nullptr;       // a page drawn from blocks, when laid out
    const std::vector<engine::ContentBlock>* blocks = nullptr;
    bool drawn_from_blocks = false;
    double page_width = 612;                         // points, to scale the block bars
};

struct RailView {
    std::vector<RailThumbnail> thumbnails;  // per page index
    std::uint32_t current_page = 1;          // 1-based
    kesa_ui::Point pointer;
};

// Thumbnail pictures as drawn at their card's size, by page index: scaling
// a picture down is costly, copying it is not. Drawing keeps the layers of
// the thumbnails it draws and drops the others.
using ThumbnailLayers = std::map<std::size_t, kesa_ui::CachedLayer>;

void draw_rail(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
               const kesa_ui::PageSidebar& rail, const RailView& view, ThumbnailLayers& layers);

}  // namespace pdf_viewer::ui
