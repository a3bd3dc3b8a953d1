/*
 * Draws the document area from a CanvasFrame that was fully decided beforehand, with everything
 * clipped to the frame's document rectangle. Each visible page is drawn as a card, with its
 * overlays immediately after it. The mark preview comes next, then the scroll bars. A page's
 * content goes through two nested cached layers taken from PageLayers by page index. The inner
 * layer holds the content alone and is keyed by content_stamp. The outer layer adds the cached
 * marks and is keyed by layer_stamp, so equal stamps reuse the last picture. Overlays are kept in
 * page units and scaled by the zoom here; the preview is already in screen points.
 */
#include "ui/canvas.h"

#include <algorithm>

#include "platform/ui/path.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/viewport_state.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Color;
using kesa_ui::Point;
using kesa_ui::Rect;

constexpr double kCardRadius = 3;
constexpr Color kPageEdge{0.796, 0.835, 0.882, 1.0};
constexpr Color kPaper{1, 1, 1, 1};
constexpr double kOverlayAlpha = 70 / 255.0;
constexpr double kCurrentMatchAlpha = 150 / 255.0;
constexpr double kRegionAlpha = 40 / 255.0;
constexpr double kPreviewAlpha = 80 / 255.0;

// Caps the radius at half the shorter side so a thin rectangle still rounds cleanly; a 10 by 2
// match with a 1.5 cap gets min(5, 1, 1.5) = 1.
double corner(const Rect& r, double max_radius) { return std::min({r.width() / 2, r.height() / 2, max_radius}); }

// Page units are scaled by the zoom and offset by the slot's origin; with the slot at x 100, a
// unit x of 20 and zoom 1.5, the screen x is 130.
Rect to_screen(const Rect& page_units, const Rect& page, double z) {
    return {page.x0 + page_units.x0 * z, page.y0 + page_units.y0 * z, page.x0 + page_units.x1 * z,
            page.y0 + page_units.y1 * z};
}

void draw_card_caption(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                       const Rect& r, std::string_view caption) {
    // The caption size is a thirtieth of the card's width, held to 9 to 16: a 600-wide card gives
    // 20, which becomes 16, and a 240-wide card gives 8, which becomes 9.
    const double size = std::clamp(r.width() / 30, 9.0, 16.0);
    const kesa_ui::Size s = text.measure(caption, size);
    text.draw_text(scene, caption, {r.centre().x - s.width / 2, r.centre().y - s.height / 2},
                   theme.colors.text_muted, size);
}

// The page's content, in page-local logical units.
void paint_page_content(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                        const VisiblePage& page, double z) {
    // The content is painted into its layer's own space, so the slot is taken at the origin.
    const Rect local{0, 0, page.rect.width(), page.rect.height()};
    // Sources are tried in this order: picture, then blocks with their layout, then a caption. A
    // page whose source matches none of these, and which has neither a picture nor blocks, shows
    // bare paper.
    if (page.bitmap && !page.bitmap->is_empty()) {
        // Scaled to the slot's width; the picture's own aspect sets its height.
        const double scale = local.width() / page.bitmap->width();
        scene.draw_prepared(*page.bitmap, {0, 0, local.x1, page.bitmap->height() * scale}, kesa_ui::ImageFilter::Good);
    } else if (page.blocks && page.layout) {
        draw_page_content(scene, text, theme, *page.blocks, *page.layout, {0, 0}, z);
    } else if (page.source == PageSource::Unreadable) {
        draw_card_caption(scene, text, theme, local, kUnreadablePageText);
    } else if (page.source == PageSource::AwaitingContent) {
        draw_card_caption(scene, text, theme, local, kAwaitingPageText);
    }
}

void draw_page(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
               const VisiblePage& page, double z, PageLayer& layer) {
    const Rect& r = page.rect;
    const double shadow_radius = corner(r, 3);
    // Two translucent copies shifted down 7 and 3 form the shadow; the paper drawn next covers all
    // of them except the parts below the card.
    scene.fill_rounded_rect(r.translated(0, 7), shadow_radius, Color{0, 0, 0, 22 / 255.0});
    scene.fill_rounded_rect(r.translated(0, 3), shadow_radius, Color{0, 0, 0, 30 / 255.0});
    scene.fill_rounded_rect(r, kCardRadius, kPaper);
    // The content lies in a layer drawn once and copied each frame; a
    // rectangular clip keeps the copy on Cairo's fast path, and the card's
    // 3-pixel corners are paper white.
    scene.push_clip(r);
    // The outer layer sits at the slot and is repainted only when layer_stamp changes. The content
    // layer it copies from is repainted only when content_stamp changes. Cached marks are drawn at
    // the local origin.
    layer.marked.draw(scene, r, page.layer_stamp, [&](kesa_ui::Scene& marked) {
        layer.content.draw(marked, {0, 0, r.width(), r.height()}, page.content_stamp,
                           [&](kesa_ui::Scene& content) { paint_page_content(content, text, theme, page, z); });
        draw_page_marks(marked, text, theme, page.marks, {0, 0}, z);
    });
    // Floating marks are drawn straight onto the scene at the slot's origin each frame, so moving
    // one does not require a new layer.
    draw_page_marks(scene, text, theme, page.floating, r.origin(), z);
    // The clip is popped before the edge is stroked, so the outer half of the 1-wide line is not
    // cut off by the slot's clip.
    scene.pop_clip();
    scene.stroke_rounded_rect(r, kCardRadius, kPageEdge, 1.0);
}

void draw_overlays(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const VisiblePage& page, double z) {
    const PageOverlays& o = page.overlays;
    const Color accent = theme.colors.accent;
    // The dragged region gets a faint accent fill and a dashed outline, 5 on and 4 off, traced as
    // a closed path round its screen rectangle.
    if (o.region) {
        const Rect r = to_screen(*o.region, page.rect, z);
        scene.fill_rect(r, accent.with_alpha(kRegionAlpha));
        kesa_ui::StrokeStyle dashed(1.5);
        dashed.dash = {5, 4};
        scene.stroke_path(kesa_ui::Path()
                              .move_to(r.origin())
                              .line_to({r.x1, r.y0})
                              .line_to({r.x1, r.y1})
                              .line_to({r.x0, r.y1})
                              .close(),
                          dashed, accent);
    }
    // Every match uses the first marker colour. The rectangles of the current match get a stronger
    // fill and an outline on top of the faint fill that the others get.
    const Color yellow = theme.colors.marker(0);
    for (const Rect& m : o.matches) {
        const Rect r = to_screen(m, page.rect, z);
        scene.fill_rounded_rect(r, corner(r, 1.5), yellow.with_alpha(kOverlayAlpha));
    }
    for (const Rect& m : o.current_match) {
        const Rect r = to_screen(m, page.rect, z);
        scene.fill_rounded_rect(r, corner(r, 1.5), yellow.with_alpha(kCurrentMatchAlpha));
        scene.stroke_rounded_rect(r, corner(r, 1.5), yellow, 1.25);
    }
    for (const Rect& s : o.selection) scene.fill_rect(to_screen(s, page.rect, z), accent.with_alpha(kOverlayAlpha));
}

// The preview is in screen points already, so it is not passed through to_screen.
void draw_preview(kesa_ui::Scene& scene, const MarkPreview& preview) {
    if (preview.kind == MarkPreview::Kind::Highlight) {
        scene.fill_rect(preview.rect, preview.color.with_alpha(kPreviewAlpha));
        scene.stroke_rect(preview.rect, preview.color, 1.0);
        return;
    }
    // An ink stroke with fewer than two points has no segment to draw. Its width comes from
    // ink_width at the preview's zoom.
    if (preview.points.size() < 2) return;
    kesa_ui::Path path;
    path.move_to(preview.points.front());
    for (std::size_t i = 1; i < preview.points.size(); ++i) path.line_to(preview.points[i]);
    scene.stroke_path(path, kesa_ui::StrokeStyle(ink_width(preview.zoom), kesa_ui::LineJoin::Round,
                                                 kesa_ui::LineCap::Round),
                      preview.color);
}

}  // namespace

// Pages are drawn in frame order, so each page's overlays lie on its own card. The preview follows
// all pages, so it lies above every page. The scroll bars are drawn inside the document clip.
void draw_canvas(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                 const CanvasFrame& frame, const kesa_ui::ViewportState& viewport, PageLayers& layers) {
    scene.push_clip(frame.document);
    for (const VisiblePage& page : frame.pages) {
        // operator[] creates an empty layer for a page drawn for the first time; pruning layers of
        // pages no longer shown is left to the owner.
        draw_page(scene, text, theme, page, frame.zoom, layers[page.index]);
        draw_overlays(scene, theme, page, frame.zoom);
    }
    if (frame.preview) draw_preview(scene, *frame.preview);
    viewport.draw_scrollbars(scene, theme);
    scene.pop_clip();
}

}  // namespace pdf_viewer::ui
