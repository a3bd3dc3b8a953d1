/*
 * Lays out and draws the centred screen shown while no document is displayed. It stacks a
 * folded-page icon, a title and a wrapped subtitle. Below them comes either a progress track while
 * a file is opening, or an optional password field followed by the open button.
 * lay_out_empty_state and draw_empty_state each rebuild the texts and sizes with empty_texts. The
 * layout's top, password box and button therefore agree with the drawing only when both receive
 * the same area and view. error_subtitle chooses the subtitle shown for an open error.
 */
#include "ui/empty_state.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/button.h"
#include "platform/ui/path.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "platform/ui/widget.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Color;
using kesa_ui::Colors;
using kesa_ui::Path;
using kesa_ui::Point;
using kesa_ui::Rect;
using kesa_ui::Size;
using kesa_ui::StrokeStyle;
using kesa_ui::TextAlign;
using kesa_ui::TextStyle;
using kesa_ui::Weight;

constexpr std::string_view kPasswordSubtitle = "This PDF needs a password before it can be opened.";
constexpr std::string_view kUnreadableSubtitle = "The file is unavailable or isn't a readable PDF.";
constexpr std::string_view kGenericSubtitle = "Check the file and try again.";

constexpr Size kIconSize{78, 98};
constexpr double kIconFold = 22;
constexpr double kIconLineInset = 16;
// Offsets of the icon's three text lines from its top; the last line is drawn shorter.
constexpr double kIconLineTops[] = {44, 56, 68};
constexpr double kIconGap = 22;      // icon to title
constexpr double kTitleGap = 8;      // title to subtitle
constexpr double kButtonGap = 22;    // subtitle to button
constexpr double kButtonHeight = 40;
constexpr double kButtonPadX = 16;
constexpr double kGlyphInset = 8;    // the file glyph's distance from the button's left edge
constexpr double kGlyphSize = 16;
constexpr double kGlyphLabelGap = 8;
constexpr Size kTrackSize{108, 4};
constexpr double kTrackGap = 4;
constexpr double kTrackFill = 0.62;
// Keeps 40 of width on each side of the wrapped subtitle.
constexpr double kSubtitleMargin = 80;  // the subtitle wraps to the area's width minus this

// A page with its top-right corner folded over.
void draw_page_icon(kesa_ui::DrawContext& ctx, const Rect& r) {
    const auto& c = ctx.theme.colors;
    const Color line = Colors::lift(c.text_muted, 0.45);
    Path page;
    page.move_to({r.x0, r.y0})
        .line_to({r.x1 - kIconFold, r.y0})
        .line_to({r.x1, r.y0 + kIconFold})
        .line_to({r.x1, r.y1})
        .line_to({r.x0, r.y1})
        .close();
    ctx.scene.fill_path(page, c.surface);
    const StrokeStyle edge(1.5, kesa_ui::LineJoin::Round);
    ctx.scene.stroke_path(page, edge, Colors::lift(c.text_muted, 0.2));
    Path fold;
    fold.move_to({r.x1 - kIconFold, r.y0})
        .line_to({r.x1 - kIconFold, r.y0 + kIconFold})
        .line_to({r.x1, r.y0 + kIconFold})
        .close();
    ctx.scene.fill_path(fold, Colors::lift(c.text_muted, 0.55));
    ctx.scene.stroke_path(fold, edge, Colors::lift(c.text_muted, 0.2));
    for (double top : kIconLineTops) {
        // The third line stops 14 short of the others, so the icon reads like a paragraph ending.
        const double right = top == kIconLineTops[2] ? r.x1 - kIconLineInset - 14 : r.x1 - kIconLineInset;
        ctx.scene.fill_rounded_rect({r.x0 + kIconLineInset, r.y0 + top, right, r.y0 + top + 2}, 1,
                                    line);
    }
}

// A small document outline for the open button.
void draw_file_glyph(kesa_ui::Scene& scene, const Rect& box, Color color) {
    // The glyph sits 2.5 inside the box sideways and 1 inside it vertically, with a 4-unit cut
    // corner at the top right.
    const double x0 = box.x0 + 2.5, x1 = box.x1 - 2.5, y0 = box.y0 + 1, y1 = box.y1 - 1;
    Path outline;
    outline.move_to({x0, y0})
        .line_to({x1 - 4, y0})
        .line_to({x1, y0 + 4})
        .line_to({x1, y1})
        .line_to({x0, y1})
        .close();
    const StrokeStyle style(1.5, kesa_ui::LineJoin::Round, kesa_ui::LineCap::Round);
    scene.stroke_path(outline, style, color);
    Path plus;
    // The plus is centred 1.5 below the outline's middle, with arms 2.5 long each way.
    const Point mid{(x0 + x1) / 2, (y0 + y1) / 2 + 1.5};
    plus.move_to({mid.x - 2.5, mid.y}).line_to({mid.x + 2.5, mid.y});
    plus.move_to({mid.x, mid.y - 2.5}).line_to({mid.x, mid.y + 2.5});
    scene.stroke_path(plus, style, color);
}

}  // namespace

// NeedsPassword and Encrypted share the password subtitle. TooLarge, TooManyPages,
// WorkerUnavailable and Other break out of the switch to the generic text, as does any value that
// matches no listed case.
std::string_view error_subtitle(engine::OpenErrorKind kind) {
    using Kind = engine::OpenErrorKind;
    switch (kind) {
        case Kind::NeedsPassword:
        case Kind::Encrypted: return kPasswordSubtitle;
        case Kind::Unreadable: return kUnreadableSubtitle;
        case Kind::TooLarge:
        case Kind::TooManyPages:
        case Kind::WorkerUnavailable:
        case Kind::Other: break;
    }
    return kGenericSubtitle;
}

namespace {

// The texts of the situation and their measured sizes.
struct EmptyTexts {
    std::string_view title = kNoDocumentTitle;
    std::string_view subtitle = kNoDocumentSubtitle;
    TextStyle title_style, subtitle_style, label_style;
    double wrap = 0;
    Size title_size, subtitle_size, label_size;
};

// Starts from the no-document texts and replaces them for Opening or OpenFailed. On failure, a
// non-empty error detail takes precedence over the subtitle for the error kind. The wrap width
// never drops below 40: a 100-wide area gives 20, which is raised to 40.
EmptyTexts empty_texts(kesa_ui::TextRenderer& text, const Rect& area, const EmptyStateView& view) {
    EmptyTexts t;
    if (view.situation == EmptySituation::Opening) {
        t.title = kOpeningTitle;
        t.subtitle = kOpeningSubtitle;
    } else if (view.situation == EmptySituation::OpenFailed) {
        t.title = kOpenFailedTitle;
        t.subtitle = view.error_detail.empty() ? error_subtitle(view.error_kind) : std::string_view(view.error_detail);
    }
    t.title_style = TextStyle(view.title_size, Weight::Semibold);
    t.wrap = std::max(area.width() - kSubtitleMargin, 40.0);
    t.subtitle_style = TextStyle::wrapped(view.body_size, t.wrap, TextAlign::Centre);
    t.label_style = TextStyle(view.body_size, Weight::Semibold);
    t.title_size = text.measure_styled(t.title, t.title_style);
    t.subtitle_size = text.measure_styled(t.subtitle, t.subtitle_style);
    t.label_size = text.measure_styled(kOpenButtonLabel, t.label_style);
    return t;
}

// A password field is shown only after a failed open, and only when the view carries password
// state.
bool asks_password(const EmptyStateView& view) {
    return view.situation == EmptySituation::OpenFailed && view.password;
}

}  // namespace

EmptyStateLayout lay_out_empty_state(kesa_ui::TextRenderer& text, const Rect& area, const EmptyStateView& view) {
    EmptyStateLayout l;
    l.area = area;
    // An empty area yields only the area, with no top set and no field or button.
    if (area.is_empty()) return l;
    const EmptyTexts t = empty_texts(text, area, view);
    const bool opening = view.situation == EmptySituation::Opening;
    // The field's share is a gap plus its height, and is zero when no password is asked for.
    const double field = asks_password(view) ? kButtonGap + password_field_height(*view.password) : 0;
    const double tail = opening ? kTrackGap + kTrackSize.height : field + kButtonGap + kButtonHeight;
    // Example: icon 98, gap 22, title 24, gap 8, subtitle 40 and a button tail of 22 + 40 give
    // 254. In a 600-tall area the top is then y0 + 173.
    const double total = kIconSize.height + kIconGap + t.title_size.height + kTitleGap + t.subtitle_size.height + tail;
    // Whole-pixel positions keep the icon, the track and the button edges crisp.
    const double cx = std::round(area.centre().x);
    // Content taller than the area starts at its top instead of above it.
    l.top = std::round(area.y0 + std::max((area.height() - total) / 2, 0.0));
    // While opening there is no field or button to place; drawing puts the track under the
    // subtitle.
    if (opening) return l;
    // The same sum and rounding that draw_empty_state reaches at the subtitle's foot, so the field
    // and button line up with the drawn text.
    double y = std::round(l.top + kIconSize.height + kIconGap + t.title_size.height + kTitleGap + t.subtitle_size.height);
    if (asks_password(view)) {
        l.password_field = password_field_box(cx, y + kButtonGap);
        y += field;
    }
    // Glyph, gaps, label and right padding, rounded up to an even width so that cx - width/2 stays
    // on a whole pixel. A 83.4-wide label gives 131.4, which becomes 132, and the button starts at
    // cx - 66.
    const double width =
        2 * std::ceil((kGlyphInset + kGlyphSize + kGlyphLabelGap + t.label_size.width + kButtonPadX) / 2);
    l.open_button = Rect::from_origin_size({cx - width / 2, y + kButtonGap}, {width, kButtonHeight});
    return l;
}

void draw_empty_state(kesa_ui::DrawContext& ctx, const EmptyStateLayout& layout, const EmptyStateView& view) {
    const Rect& area = layout.area;
    if (area.is_empty()) return;
    const auto& c = ctx.theme.colors;
    const EmptyTexts t = empty_texts(ctx.text, area, view);
    // A failed open shows its title in the theme's error colour.
    const Color title_color = view.situation == EmptySituation::OpenFailed ? c.error : c.text_primary;

    const double cx = std::round(area.centre().x);
    double y = layout.top;
    draw_page_icon(ctx, Rect::from_origin_size({cx - kIconSize.width / 2, y}, kIconSize));
    y += kIconSize.height + kIconGap;
    ctx.text.draw_text_styled(ctx.scene, t.title, {cx - t.title_size.width / 2, y}, title_color, t.title_style);
    y += t.title_size.height + kTitleGap;
    // The subtitle is centred inside its wrap width, so its box starts half that width left of the
    // centre.
    ctx.text.draw_text_styled(ctx.scene, t.subtitle, {cx - t.wrap / 2, y}, c.text_secondary, t.subtitle_style);
    y = std::round(y + t.subtitle_size.height);

    // The track shows a fixed 62 percent fill of the accent colour over a soft accent bar.
    if (view.situation == EmptySituation::Opening) {
        const Rect track = Rect::from_origin_size({cx - kTrackSize.width / 2, y + kTrackGap}, kTrackSize);
        ctx.scene.fill_rounded_rect(track, 2, c.accent_soft);
        Rect bar = track;
        bar.x1 = track.x0 + track.width() * kTrackFill;
        ctx.scene.fill_rounded_rect(bar, 2, c.accent);
        return;
    }
    // The field is drawn only when the layout placed one and the view still has password state.
    if (layout.password_field && view.password) draw_password_field(ctx, *layout.password_field, *view.password);
    if (!layout.open_button) return;
    const Rect& button = *layout.open_button;
    const bool hovered = view.pointer && button.contains(*view.pointer);
    // The button looks pressed only while the pointer is both over it and down.
    const auto face = kesa_ui::button::face_colors(ctx.theme, hovered, hovered && view.pointer_down);
    kesa_ui::surface::shadow(ctx.scene, ctx.theme, button, 8, 2);
    ctx.scene.fill_rounded_rect(button, 8, face.fill);
    // Insetting by 0.5 places the 1-wide stroke exactly on the pixel inside the button's
    // whole-pixel edge.
    ctx.scene.stroke_rounded_rect(button.inset(0.5), 8, face.border, 1.0);
    // The glyph is vertically centred 8 from the button's left edge, and the label starts 8 after
    // the glyph.
    const Rect glyph = Rect::from_origin_size(
        {button.x0 + kGlyphInset, button.centre().y - kGlyphSize / 2}, {kGlyphSize, kGlyphSize});
    draw_file_glyph(ctx.scene, glyph, c.accent);
    ctx.text.draw_text_styled(ctx.scene, kOpenButtonLabel,
                              {glyph.x1 + kGlyphLabelGap, button.centre().y - t.label_size.height / 2},
                              face.label, t.label_style);
}

}  // namespace pdf_viewer::ui
