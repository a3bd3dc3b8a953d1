// The signatures tab: the typed or drawn signature being prepared, the
// button that arms the Sign tool, and the signatures placed so far.

#include <fmt/format.h>

#include <array>

#include "platform/ui/button.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/toggle_group.h"
#include "ui/marks.h"
#include "ui/sidebar_metrics.h"
#include "ui/sidebar_paint.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;
using kesa_ui::Size;

// Indexed by the mode's integer value (Typed 0, Drawn 1); the mode switch's index and its PadMode
// targets rely on this order.
constexpr std::array<std::string_view, 2> kModeLabels = {"Type", "Draw"};
constexpr std::string_view kTitle = "YOUR SIGNATURE";
constexpr std::string_view kSigningAs = "SIGNING AS";
constexpr std::string_view kNamePlaceholder = "Your name";
constexpr std::string_view kPadPlaceholder = "Draw your signature here";
constexpr std::string_view kPlaceArmed = "Click a page to place signature";
constexpr std::string_view kPlaceReady = "Place signature on a page";
constexpr std::string_view kPlaceNothing = "Draw a signature to place";
constexpr double kCaptionSize = 9;
constexpr double kFocusRing = 1.5;
constexpr double kBoxRadius = 8;
constexpr double kRowRadius = 8;

// Passes the pointer only when it is inside the content view, so the switch shows no hover for a
// pointer over the tabs.
std::optional<Point> pointer_in_view(const SidebarPaint& p) {
    if (p.content.pointer && p.layout.view.contains(*p.content.pointer)) return p.content.pointer;
    return std::nullopt;
}

// Draws the caption, then either the editor or the stored name clipped to the name box. It adds a
// SignerName target in both cases, then draws the preview.
void draw_typed_box(SidebarPaint& p) {
    const SignaturesLayout& g = p.layout.signatures;
    const kesa_ui::Colors& c = p.theme.colors;
    p.text.draw_text_weighted(p.scene, kSigningAs, p.screen(Point{g.box.x0 + 12, g.box.y0 + 9}), c.text_muted,
                              kCaptionSize, kesa_ui::Weight::Semibold);
    const bool editing = p.state.editor && p.state.editor->purpose == EditorPurpose::SignerName;
    if (editing) {
        p.draw_editor(g.name_box, 6);
    } else {
        // Hover shows only while the name isn't being edited.
        if (p.hovered(g.name_box)) kesa_ui::surface::hover_tier(p.scene, p.theme, p.screen(g.name_box), 6);
        const bool blank = p.state.signer.empty();
        // A blank signer shows the placeholder in regular muted text; a name shows in semibold
        // primary.
        const std::string_view name = blank ? kNamePlaceholder : std::string_view(p.state.signer);
        const auto weight = blank ? kesa_ui::Weight::Regular : kesa_ui::Weight::Semibold;
        const Size size = p.text.measure_weighted(name, p.content.text_body, weight);
        const Rect box = p.screen(g.name_box);
        p.scene.push_clip(box);
        // Left inset by kNameInsetX, vertically centred in the box.
        p.text.draw_text_weighted(p.scene, name,
                                  {box.x0 + signatures::kNameInsetX, box.centre().y - size.height / 2},
                                  blank ? c.text_muted : c.text_primary, p.content.text_body, weight);
        p.scene.pop_clip();
    }
    p.target(SidebarTargetKind::SignerName, g.name_box);
    // The preview follows the name as it is typed.
    const std::string& name = editing ? p.state.editor->field.text() : p.state.signer;
    draw_signature_content(p.scene, p.text, p.screen(g.preview), std::nullopt, name, kSignatureInk);
}

// The focus ring is drawn while a stroke is in progress, half its width outside the box. With
// nothing kept or in progress, it shows the centred placeholder and returns before Clear.
void draw_pad(SidebarPaint& p) {
    const SignaturesLayout& g = p.layout.signatures;
    const kesa_ui::Colors& c = p.theme.colors;
    const SignaturePad& pad = p.state.pad;
    const Rect box = p.screen(g.box);
    if (pad.stroke_in_progress)
        p.scene.stroke_rounded_rect(box.inset(-kFocusRing / 2), kBoxRadius, c.focus_ring, kFocusRing);
    if (pad.strokes.empty() && !pad.stroke_in_progress) {
        const Size size = p.text.measure(kPadPlaceholder, p.content.text_small);
        p.text.draw_text(p.scene, kPadPlaceholder,
                         {box.centre().x - size.width / 2, box.centre().y - size.height / 2}, c.text_muted,
                         p.content.text_small);
        return;
    }
    // A copy, so the stroke in progress can be shown with the kept strokes without changing the
    // state.
    std::vector<document::Stroke> strokes = pad.strokes;
    if (pad.stroke_in_progress) strokes.push_back(*pad.stroke_in_progress);
    // Strokes are drawn into the pad inset by kPadInset, the same area pad_point maps captures
    // through, so they appear where they were drawn.
    draw_signature_content(p.scene, p.text, box.inset(kPadInset), strokes, {}, c.text_primary);
    // Clear exists only when the layout saw kept strokes, so a first stroke still in progress
    // draws no Clear.
    if (!g.clear) return;
    const Rect clear = p.screen(*g.clear);
    const Size size = p.text.measure(signatures::kClearLabel, p.content.text_small);
    p.text.draw_text(p.scene, signatures::kClearLabel,
                     {clear.x1 - size.width, clear.centre().y - size.height / 2},
                     p.hovered(*g.clear) ? c.accent : c.text_secondary, p.content.text_small);
    p.target(SidebarTargetKind::ClearPad, *g.clear);
}

void draw_place_button(SidebarPaint& p) {
    const SignaturesLayout& g = p.layout.signatures;
    // The armed Sign tool wins; otherwise current_signature decides, and typed mode always counts
    // as ready.
    const std::string_view label = p.content.sign_tool              ? kPlaceArmed
                                   : current_signature(p.state.pad) ? kPlaceReady
                                                                    : kPlaceNothing;
    const bool over = p.hovered(g.place_button);
    kesa_ui::Button::paint(p.scene, p.text, p.theme, p.screen(g.place_button), label,
                           {.hovered = over, .pressed = false, .active = p.content.sign_tool},
                           p.content.text_small);
    p.target(SidebarTargetKind::ChooseSign, g.place_button);
}

// Rows wholly outside the view draw nothing and add no targets. Rows match content.signatures by
// index, one per signature from the layout.
void draw_placed_row(SidebarPaint& p, std::size_t index) {
    const Rect& row = p.layout.signatures.rows[index];
    const Rect r = p.screen(row);
    if (r.y1 < p.layout.view.y0 || r.y0 > p.layout.view.y1) return;
    const kesa_ui::Colors& c = p.theme.colors;
    const document::Signature& sig = p.content.signatures[index];
    const bool selected = p.content.selected_signature && *p.content.selected_signature == sig.id;
    if (selected) {
        kesa_ui::surface::selection_tier(p.scene, p.theme, r, kRowRadius);
    } else {
        p.scene.fill_rounded_rect(r, kRowRadius, p.hovered(row) ? c.surface_hover : c.surface);
        kesa_ui::surface::edge_on(p.scene, p.theme, r, kRowRadius);
    }
    // A 72-wide thumbnail at the row's left.
    draw_signature_content(p.scene, p.text, {r.x0 + 8, r.y0 + 6, r.x0 + 80, r.y1 - 6}, sig.strokes,
                           sig.signer, kSignatureInk);
    // A 24 × 24 delete square, 6 in from the row's right, in content space so hovered() and
    // target() can clip it.
    const Rect del{row.x1 - 30, row.centre().y - 12, row.x1 - 6, row.centre().y + 12};
    // The clip keeps a long signer name and date clear of the thumbnail and the delete control.
    p.scene.push_clip({r.x0 + 88, r.y0, p.screen(del).x0 - 4, r.y1});
    p.text.draw_text_weighted(p.scene, sig.signer, {r.x0 + 90, r.y0 + 6}, c.text_primary,
                              p.content.text_small, kesa_ui::Weight::Semibold);
    p.text.draw_text(p.scene, fmt::format("Page {} · {}", sig.page, sig.date), {r.x0 + 90, r.y0 + 24},
                     c.text_muted, p.content.text_small * 0.9);
    p.scene.pop_clip();
    const bool del_hovered = p.hovered(del);
    if (del_hovered) kesa_ui::surface::hover_tier(p.scene, p.theme, p.screen(del), 4);
    draw_cross(p.scene, p.screen(del), del_hovered ? c.error : c.text_muted);
    // The row target carries the index; the delete target carries the signature id.
    p.target(SidebarTargetKind::PlacedSignature, row, index);
    p.target(SidebarTargetKind::DeleteSignature, del, 0, sig.id);
}

}  // namespace

void draw_signatures_tab(SidebarPaint& p) {
    const SignaturesLayout& g = p.layout.signatures;
    const kesa_ui::Colors& c = p.theme.colors;
    p.text.draw_text_weighted(p.scene, kTitle, p.screen(g.title), c.text_secondary, p.content.text_small,
                              kesa_ui::Weight::Semibold);
    // Only the count of the returned rects is used. Targets come from item_rects in content space,
    // so they go through target()'s clipping like the rest.
    const std::vector<Rect> halves = kesa_ui::ToggleGroup::paint(
        p.scene, p.text, p.theme, p.screen(g.mode_switch), kModeLabels,
        static_cast<std::size_t>(p.state.pad.mode), pointer_in_view(p), p.content.text_small);
    // Each half's target number is its mode index.
    for (std::size_t i = 0; i < halves.size(); ++i)
        p.target(SidebarTargetKind::PadMode,
                 kesa_ui::ToggleGroup::item_rects(g.mode_switch, halves.size())[i], i);

    kesa_ui::surface::card(p.scene, p.theme, p.screen(g.box), kBoxRadius);
    if (p.state.pad.mode == SignatureMode::Typed)
        draw_typed_box(p);
    else
        draw_pad(p);
    draw_place_button(p);

    // The count comes from content.signatures, which matches the number of rows.
    p.text.draw_text_weighted(p.scene, fmt::format("PLACED  ·  {}", p.content.signatures.size()),
                              p.screen(g.placed_title), c.text_secondary, p.content.text_small,
                              kesa_ui::Weight::Semibold);
    for (std::size_t i = 0; i < g.rows.size(); ++i) draw_placed_row(p, i);
}

}  // namespace pdf_viewer::ui
