/*
 * Draws the page rail each frame: the title band, then every thumbnail card whose displaced
 * rectangle meets the sidebar's visible band, each with its page number to its left, then the
 * dragged card last so it sits above the others, and finally the sidebar's own scroll bar, add
 * button and menu. A card shows the page's bitmap through a cached layer, grey bars standing for
 * text lines when the page is drawn from blocks, or plain white paper. The caller's
 * ThumbnailLayers map is replaced on each call: the layer of each card drawn is moved into a fresh
 * map, so layers of cards not drawn this frame are dropped.
 */
#include "ui/rail.h"

#include <algorithm>
#include <string>

#include "platform/ui/page_sidebar.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Color;
using kesa_ui::Rect;

constexpr double kCardRadius = 2;
constexpr double kLabelGap = 6;           // between a page number and its thumbnail
constexpr double kLabelMinInset = 2;      // page numbers never start left of this
// Opacity of the border colour used to outline cards other than the current page's.
constexpr double kOutlineAlpha = 0.12;
constexpr Color kBlockBar{0.86, 0.88, 0.91, 1};
constexpr double kBarLinePitch = 13;      // page units between the bars standing for text lines

// Grey bars where the page's text lines lie, or a generic page of bars.
void draw_block_bars(kesa_ui::Scene& scene, const Rect& card, const RailThumbnail& thumb) {
    // Maps page units to card pixels; the floor of 1 keeps a zero or negative page width from
    // dividing by zero. A 612-point page on a 122-pixel card gives a scale of about 0.2.
    const double scale = card.width() / std::max(thumb.page_width, 1.0);
    if (thumb.layout && thumb.blocks) {
        for (const LaidOutBlock& laid : thumb.layout->blocks) {
            // A laid-out block whose index lies past the blocks vector is skipped rather than read
            // out of range.
            if (laid.block >= thumb.blocks->size()) continue;
            const engine::BlockKind kind = (*thumb.blocks)[laid.block].kind;
            const Rect box{card.x0 + laid.box.x0 * scale, card.y0 + laid.box.y0 * scale,
                           card.x0 + laid.box.x1 * scale, card.y0 + laid.box.y1 * scale};
            // Stops at the first block that starts at or below the card's bottom; the blocks after
            // it are not looked at, which relies on the layout listing blocks top to bottom.
            if (box.y0 >= card.y1) break;
            if (kind == engine::BlockKind::Spacer) continue;
            if (kind == engine::BlockKind::Rule || kind == engine::BlockKind::Figure) {
                // A rule becomes a 1-pixel bar along its block's top, while a figure fills its
                // whole box; both are clipped to the card.
                const double h = kind == engine::BlockKind::Rule ? 1.0 : box.height();
                scene.fill_rect(Rect{box.x0, box.y0, box.x1, box.y0 + h}.intersect(card), kBlockBar);
                continue;
            }
            // One bar per line of text, half a line high.
            const double line = std::max(kBarLinePitch * scale, 1.5);
            // A bar is drawn only while its half-line height fits inside the block, and drawing
            // stops at the card's bottom.
            for (double y = box.y0; y + line / 2 <= box.y1 && y < card.y1; y += line)
                scene.fill_rect(Rect{box.x0, y, box.x1, y + line / 2}.intersect(card), kBlockBar);
        }
        return;
    }
    // Without a layout, eight bars start at 12% of the card's height and are spaced 9% apart, so
    // the last starts at 75%. Bars 2 and 5 end 35% short of the right edge instead of 12%. Each
    // bar is 2.5% of the card's height, and at least 1 pixel.
    for (int i = 0; i < 8; ++i) {
        const double y = card.y0 + card.height() * (0.12 + 0.09 * i);
        scene.fill_rect({card.x0 + card.width() * 0.12, y, card.x1 - card.width() * (i % 3 == 2 ? 0.35 : 0.12),
                         y + std::max(card.height() * 0.025, 1.0)},
                        kBlockBar);
    }
}

void draw_card(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const Rect& card, const RailThumbnail& thumb,
               bool current, kesa_ui::CachedLayer& layer) {
    // The white ground is laid first, so a card without a picture or bars shows as blank paper.
    scene.fill_rounded_rect(card, kCardRadius, Color{1, 1, 1, 1});
    scene.push_clip(card);
    if (thumb.bitmap && !thumb.bitmap->is_empty()) {
        const kesa_ui::PreparedImage& bitmap = *thumb.bitmap;
        // The picture keeps the bitmap's aspect ratio at the card's width: a 200×260 bitmap on a
        // 100-pixel card is 130 tall. Anything below the card's bottom is cut off by the clip.
        const Rect picture{card.x0, card.y0, card.x1, card.y0 + bitmap.height() * card.width() / bitmap.width()};
        // The bitmap is drawn into the card's layer at the picture's size, with picture_generation
        // passed as the layer's stamp.
        layer.draw(scene, picture, thumb.picture_generation, [&](kesa_ui::Scene& s) {
            s.draw_prepared(bitmap, {0, 0, picture.width(), picture.height()}, kesa_ui::ImageFilter::Good);
        });
    } else if (thumb.drawn_from_blocks) {
        draw_block_bars(scene, card, thumb);
    }
    scene.pop_clip();
    // The current page gets a 2-pixel accent outline; other cards get a 1-pixel faded border. Both
    // are drawn after the clip is popped, so the strokes are not cut by the card's edge.
    if (current)
        scene.stroke_rounded_rect(card, kCardRadius, theme.colors.accent, 2.0);
    else
        scene.stroke_rounded_rect(card, kCardRadius, theme.colors.border.faded(kOutlineAlpha), 1.0);
}

}  // namespace

void draw_rail(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
               const kesa_ui::PageSidebar& rail, const RailView& view, ThumbnailLayers& layers) {
    const Rect& header = rail.header_rect();
    const double title_h = text.measure_weighted(rail.title(), rail.label_size(), kesa_ui::Weight::Semibold).height;
    // The title is inset 14 pixels from the header's left edge and vertically centred using its
    // measured height.
    text.draw_text_weighted(scene, rail.title(), {header.x0 + 14, header.centre().y - title_h / 2},
                            theme.colors.text_secondary, rail.label_size(), kesa_ui::Weight::Semibold);
    kesa_ui::chrome::shell::panel_border(scene, theme, header, kesa_ui::chrome::shell::Side::Bottom);

    const Rect band = rail.visible_band();
    const auto dragged = rail.dragged_index();
    // Collects the layers of the cards drawn this frame; it replaces `layers` at the end.
    ThumbnailLayers drawn;
    scene.push_clip(rail.scroll_area());
    // The loop is bounded by both the sidebar's rectangles and the view's thumbnails, so a
    // mismatch between their counts never indexes past either.
    for (std::size_t i = 0; i < rail.thumb_rects().size() && i < view.thumbnails.size(); ++i) {
        // The dragged card is skipped here and drawn after the loop, above everything else.
        if (dragged && *dragged == i) continue;
        const Rect card = rail.displaced_rect(i);
        // A card lying wholly outside the visible band is skipped, so its layer is not moved into
        // `drawn` and is dropped.
        if (card.y1 < band.y0 || card.y0 > band.y1) continue;
        // current_page is 1-based while `i` is 0-based.
        const bool current = i + 1 == view.current_page;
        // `layers[i]` creates an empty layer when the page had none. The layer is moved into
        // `drawn`, and draw_card works on the copy held there.
        draw_card(scene, theme, card, view.thumbnails[i], current, drawn[i] = std::move(layers[i]));
        const std::string number = std::to_string(i + 1);
        const auto weight = current ? kesa_ui::Weight::Semibold : kesa_ui::Weight::Regular;
        const kesa_ui::Size size = text.measure_weighted(number, rail.label_size(), weight);
        // The number is right-aligned 6 pixels left of the card but never starts left of the
        // rail's edge plus 2. For example, a card at x 30 and a number 12 wide place the number at
        // 12.
        const double x = std::max(card.x0 - kLabelGap - size.width, rail.rail().x0 + kLabelMinInset);
        text.draw_text_weighted(scene, number, {x, card.y0}, current ? theme.colors.accent : theme.colors.text_muted,
                                rail.label_size(), weight);
    }
    // The dragged card is drawn over a shadow and never with the current-page outline. It then
    // gets an accent ring 1 pixel outside its edge.
    if (dragged && *dragged < view.thumbnails.size()) {
        if (const auto card = rail.dragged_rect()) {
            kesa_ui::surface::shadow(scene, theme, *card, kCardRadius, 6);
            draw_card(scene, theme, *card, view.thumbnails[*dragged], false, drawn[*dragged] = std::move(layers[*dragged]));
            scene.stroke_rounded_rect(card->inset(-1), kCardRadius + 1, theme.colors.accent, 2.0);
        }
    }
    scene.pop_clip();
    // Layers of thumbnails not drawn this frame are released here.
    layers = std::move(drawn);
    rail.draw_scrollbar(scene, theme);
    rail.draw_add_button(scene, text, theme, view.pointer);
    rail.draw_menu(scene, text, theme);
}

}  // namespace pdf_viewer::ui
