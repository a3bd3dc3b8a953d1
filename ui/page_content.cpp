/*
 * Lays out and draws pages built from content blocks. layout_page_content walks the blocks once in
 * page units, stacking each below the last at a fixed left margin. It builds the page's text layer
 * in the same pass. draw_page_content replays that layout under a translate and a scale, finding
 * each block by its stored index. The block vector passed when drawing should be the one the
 * layout was built from; indices past its end are skipped.
 */
#include "ui/page_content.h"

#include <algorithm>

#include "platform/ui/path.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::ui {
namespace {

using engine::BlockKind;
using kesa_ui::Color;
using kesa_ui::Point;
using kesa_ui::Rect;
using kesa_ui::TextStyle;
using kesa_ui::Weight;

constexpr Color kInk{0.110, 0.129, 0.184, 1};
constexpr Color kBodyInk{0.278, 0.333, 0.412, 1};
constexpr Color kQuietInk{0.580, 0.639, 0.722, 1};
constexpr Color kFigureGround{0.945, 0.961, 0.976, 1};
constexpr double kRuleAdvance = 16;
constexpr double kRuleOffset = 7;
constexpr double kFigureCaptionGap = 4;
constexpr double kFigureAfter = 8;

struct BlockStyle {
    double size;
    Weight weight;
    double after;  // page units of space below the block
};

// Rule and Spacer get no gap here because layout_page_content sizes them itself; Caption and
// Figure share the 9.5 caption style.
BlockStyle style_of(BlockKind kind) {
    switch (kind) {
    case BlockKind::Title: return {24, Weight::Bold, 6};
    case BlockKind::Heading: return {17, Weight::Semibold, 5};
    case BlockKind::Subheading: return {13.5, Weight::Semibold, 3};
    case BlockKind::Body: return {10.5, Weight::Regular, 6};
    case BlockKind::Caption:
    case BlockKind::Figure: return {9.5, Weight::Regular, 4};
    case BlockKind::AccentLine: return {12, Weight::Regular, 8};
    case BlockKind::Rule:
    case BlockKind::Spacer: break;
    }
    return {10.5, Weight::Regular, 0};
}

// Captions, figures, rules and spacers fall to the quiet ink.
Color ink_of(BlockKind kind, const kesa_ui::Theme& theme) {
    switch (kind) {
    case BlockKind::Title:
    case BlockKind::Heading:
    case BlockKind::Subheading: return kInk;
    case BlockKind::Body: return kBodyInk;
    case BlockKind::AccentLine: return theme.colors.accent;
    default: return kQuietInk;
    }
}

// Measuring and drawing both build the style here, so measured heights match the drawn wrapping at
// the same width.
TextStyle text_style(BlockKind kind, double width) {
    const BlockStyle s = style_of(kind);
    TextStyle style = TextStyle::wrapped(s.size, width, kesa_ui::TextAlign::Start);
    style.weight = s.weight;
    return style;
}

// Appends `text` laid out at `origin` to the page's text layer.
void append_text(engine::TextLayer& layer, kesa_ui::TextRenderer& renderer, std::string_view text,
                 const TextStyle& style, Point origin) {
    // Separates blocks with a zero-size newline box at the next block's origin; the first block
    // gets none, so the text never starts with a break.
    if (!layer.text.empty()) {
        layer.chars.push_back({origin.x, origin.y, 0, 0, layer.text.size(), '\n'});
        layer.text.push_back('\n');
    }
    const std::size_t base = layer.text.size();
    // The renderer's offsets are relative to `text`, so `base` shifts them to positions in the
    // joined layer text, and boxes move by `origin` into page units.
    for (const auto& c : renderer.char_boxes(text, style))
        layer.chars.push_back({origin.x + c.box.x0, origin.y + c.box.y0, c.box.width(), c.box.height(),
                               base + c.offset, c.code_point});
    layer.text.append(text);
}

// A small diagram for a figure panel: three linked boxes.
void draw_figure_art(kesa_ui::Scene& scene, const kesa_ui::Theme& theme, const Rect& panel) {
    const double w = panel.width(), h = panel.height();
    // Panels under 60 wide or 30 high get no diagram.
    if (w < 60 || h < 30) return;
    // Boxes are 18% of the width and 30% of the height, centred at 20%, 50% and 80% across: a
    // 400-wide panel gives 72-wide boxes centred 80, 200 and 320 from its left.
    const double box_w = w * 0.18, box_h = h * 0.3, cy = panel.y0 + h / 2;
    const Color line = kQuietInk;
    Rect boxes[3];
    for (int i = 0; i < 3; ++i) {
        const double cx = panel.x0 + w * (0.2 + 0.3 * i);
        boxes[i] = Rect::centred({cx, cy}, {box_w, box_h});
    }
    kesa_ui::StrokeStyle stroke(1.0, kesa_ui::LineJoin::Round, kesa_ui::LineCap::Round);
    // Connectors are stroked before the boxes, so the box fills paint over their round caps.
    for (int i = 0; i < 2; ++i)
        scene.stroke_path(kesa_ui::Path().move_to({boxes[i].x1, cy}).line_to({boxes[i + 1].x0, cy}), stroke, line);
    for (int i = 0; i < 3; ++i) {
        // The middle box alone takes the accent colours.
        scene.fill_rounded_rect(boxes[i], 3, i == 1 ? theme.colors.accent_soft : Color{1, 1, 1, 1});
        scene.stroke_rounded_rect(boxes[i], 3, i == 1 ? theme.colors.accent : line, 1.0);
    }
}

}  // namespace

PageContentLayout layout_page_content(kesa_ui::TextRenderer& renderer,
                                      const std::vector<engine::ContentBlock>& blocks, double page_width) {
    PageContentLayout out;
    // Content width is the page width less both margins, never under 1: a 612-unit page gives 484.
    const double width = std::max(page_width - 2 * kContentMargin, 1.0);
    double y = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const engine::ContentBlock& block = blocks[i];
        LaidOutBlock laid{i, {}, {}};
        switch (block.kind) {
        case BlockKind::Rule:
            // A rule takes a fixed 16 units; its line is drawn 7 below the box top.
            laid.box = {kContentMargin, y, kContentMargin + width, y + kRuleAdvance};
            y += kRuleAdvance;
            break;
        case BlockKind::Spacer:
            laid.box = {kContentMargin, y, kContentMargin + width, y + block.height};
            // Only a non-negative spacer height advances y.
            y += std::max(block.height, 0.0);
            break;
        case BlockKind::Figure: {
            const double panel = std::max(block.height, 0.0);
            laid.box = {kContentMargin, y, kContentMargin + width, y + panel};
            // A figure advances past its panel plus a 4-unit gap, then places its caption there
            // and advances by the caption height plus 8; the caption style's own gap is not used.
            y += panel + kFigureCaptionGap;
            laid.caption = {kContentMargin, y};
            const TextStyle style = text_style(BlockKind::Caption, width);
            append_text(out.text, renderer, block.text, style, laid.caption);
            y += renderer.measure_styled(block.text, style).height + kFigureAfter;
            break;
        }
        default: {
            const TextStyle style = text_style(block.kind, width);
            const double h = renderer.measure_styled(block.text, style).height;
            laid.box = {kContentMargin, y, kContentMargin + width, y + h};
            append_text(out.text, renderer, block.text, style, laid.box.origin());
            // Text blocks advance by measured height plus their kind's gap: a Body block measuring
            // 42 high moves y by 48.
            y += h + style_of(block.kind).after;
        }
        }
        out.blocks.push_back(laid);
    }
    // `bottom` includes the last block's trailing gap.
    out.bottom = y;
    return out;
}

void draw_page_content(kesa_ui::Scene& scene, kesa_ui::TextRenderer& renderer, const kesa_ui::Theme& theme,
                       const std::vector<engine::ContentBlock>& blocks, const PageContentLayout& layout,
                       Point origin, double zoom) {
    // Laid out once in page units; drawn scaled, so line breaks never move with the zoom.
    scene.push_transform(kesa_ui::Transform::translate(origin.x, origin.y));
    // Scale is pushed after the translate, so a page point lands at origin + point × zoom,
    // matching the screen mapping used by the marks.
    scene.push_transform(kesa_ui::Transform::scale(zoom, zoom));
    for (const LaidOutBlock& laid : layout.blocks) {
        // An index from a layout built for longer blocks is skipped rather than read.
        if (laid.block >= blocks.size()) continue;
        const engine::ContentBlock& block = blocks[laid.block];
        // The box width is the layout's content width, so text wraps here as it did when measured.
        const double width = laid.box.width();
        switch (block.kind) {
        case BlockKind::Spacer: break;
        case BlockKind::Rule: {
            const double y = laid.box.y0 + kRuleOffset;
            scene.stroke_path(kesa_ui::Path().move_to({laid.box.x0, y}).line_to({laid.box.x1, y}),
                              kesa_ui::StrokeStyle(1.0 / zoom), kQuietInk);
            break;
        }
        case BlockKind::Figure:
            scene.fill_rect(laid.box, kFigureGround);
            scene.stroke_rect(laid.box, kQuietInk, 1.0 / zoom);
            draw_figure_art(scene, theme, laid.box);
            renderer.draw_text_styled(scene, block.text, laid.caption, kQuietInk,
                                      text_style(BlockKind::Caption, width));
            break;
        default:
            renderer.draw_text_styled(scene, block.text, laid.box.origin(), ink_of(block.kind, theme),
                                      text_style(block.kind, width));
        }
    }
    scene.pop_transform();
    scene.pop_transform();
}

}  // namespace pdf_viewer::ui
