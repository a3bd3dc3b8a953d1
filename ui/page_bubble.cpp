/*
 * Places and draws the page-number pill. layout_page_bubble measures the label as a toolkit
 * status-bubble pill and widens it for the chevrons. It centres the pill horizontally just above
 * the document area's bottom, then derives the two stepping ends and a wider hover zone from it.
 * draw_page_bubble reads that geometry as given, draws it faded under a clip, and registers the
 * three hit targets, so layout must come first with the same label and text size.
 */
#include "ui/page_bubble.h"

#include <fmt/format.h>

#include "platform/ui/scene.h"
#include "platform/ui/status_bubble.h"
#include "platform/ui/theme.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Rect;

constexpr double kMinHeight = 26;
constexpr double kBottomGap = 16;
constexpr double kEndWidth = 34;     // the chevron ends that step pages
constexpr double kChevronInset = 8;
constexpr double kChevronSize = 16;
constexpr double kChevronRoom = 20;  // extra width on each side so the chevrons clear the text
constexpr double kHoverSpread = 40;
constexpr double kHoverAbove = 16;
constexpr double kLayerMargin = 8;  // the pill's shadow reaches 4 out and 2 down

}  // namespace

// Prints both numbers as given, so current 3 and count 12 give "Page 3 of 12"; nothing converts a
// 0-based index here.
std::string page_bubble_text(std::uint32_t current, std::size_t count) {
    return fmt::format("Page {} of {}", current, count);
}

PageBubbleGeometry layout_page_bubble(kesa_ui::TextRenderer& text, const Rect& doc, const std::string& label,
                                      double text_size) {
    kesa_ui::Size size = kesa_ui::status_bubble::pill_size(text, label, text_size, kMinHeight);
    // Adds 20 on each side, so a pill measured 120 wide becomes 160.
    size.width += 2 * kChevronRoom;
    const double bottom = doc.y1 - kBottomGap;
    // Centred on the document area, e.g. a 0..800 area and a 160-wide pill put the left edge at
    // 320.
    const double left = doc.centre().x - size.width / 2;
    PageBubbleGeometry g;
    g.pill = {left, bottom - size.height, left + size.width, bottom};
    g.previous = {g.pill.x0, g.pill.y0, g.pill.x0 + kEndWidth, g.pill.y1};
    g.next = {g.pill.x1 - kEndWidth, g.pill.y0, g.pill.x1, g.pill.y1};
    // Reaches 40 beyond each side and 16 above the pill, and down to the area's bottom so the
    // 16-pixel gap under the pill also counts.
    g.hover_zone = {g.pill.x0 - kHoverSpread, g.pill.y0 - kHoverAbove, g.pill.x1 + kHoverSpread, doc.y1};
    return g;
}

void draw_page_bubble(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                      const PageBubbleGeometry& g, const std::string& label, double text_size, double alpha,
                      std::optional<kesa_ui::Point> pointer, HitList& hits) {
    // At alpha 0 or below, nothing is drawn and no targets are pushed, so clicks pass through a
    // hidden bubble.
    if (alpha <= 0) return;
    // The fading layer covers the pill and its shadow only, not the window.
    scene.push_clip(g.pill.inset(-kLayerMargin));
    scene.push_alpha(alpha);
    kesa_ui::status_bubble::draw_pill(scene, text, theme, g.pill, label, text_size);
    const double cy = g.pill.centre().y;
    // Each chevron is a 16-pixel square 8 in from its end, vertically centred, so it lies inside
    // its 34-pixel hit end.
    const Rect left{g.pill.x0 + kChevronInset, cy - kChevronSize / 2, g.pill.x0 + kChevronInset + kChevronSize,
                    cy + kChevronSize / 2};
    const Rect right{g.pill.x1 - kChevronInset - kChevronSize, cy - kChevronSize / 2, g.pill.x1 - kChevronInset,
                     cy + kChevronSize / 2};
    auto ink = [&](const Rect& end) {
        // Hover colour comes from the pointer being over the whole end's hit rect, not just the
        // chevron square.
        return pointer && end.contains(*pointer) ? theme.colors.chevron_hover : theme.colors.chevron;
    };
    kesa_ui::status_bubble::draw_chevron(scene, left, kesa_ui::ChevronDirection::Left, ink(g.previous));
    kesa_ui::status_bubble::draw_chevron(scene, right, kesa_ui::ChevronDirection::Right, ink(g.next));
    // Pops run in reverse of the pushes: alpha inside clip.
    scene.pop_alpha();
    scene.pop_clip();
    hits.push({HitKind::Bubble}, g.pill);
    hits.push({HitKind::BubblePrevious}, g.previous);
    hits.push({HitKind::BubbleNext}, g.next);
}

}  // namespace pdf_viewer::ui
