/*
 * Lays out the search band in three steps meant to run in order. layout_search_bar fills the bar
 * from the right: the toggles first, then the counter form that fits, with the field and optional
 * hint taking what is left on the left. place_search_field then hands the input box to the text
 * field. draw_search_bar paints from that layout and the field's state. Every spacing constant is
 * multiplied by the text scale, clamped to 1..2.
 */
#include "ui/search_bar.h"

#include <algorithm>

#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "ui/glyphs.h"

namespace pdf_viewer::ui {
namespace {

using kesa_ui::Point;
using kesa_ui::Rect;

constexpr double kEdge = 16;          // contents' inset from the bar's ends
constexpr double kGap = 8;            // between toggles, counter and field
constexpr double kPillPadding = 22;   // a toggle is this much wider than its label
constexpr double kPillHeight = 26;
constexpr double kFieldHeight = 30;
constexpr double kFieldMin = 150;
constexpr double kFieldMax = 520;
constexpr double kGlyphSpace = 30;    // the magnifier's part of the field
constexpr double kInputLeft = 32;     // the text box starts this far into the field
constexpr double kInputRight = 5;
constexpr double kHintRoom = 26;      // extra room the hint needs beside its width
constexpr double kHintGap = 14;       // between the field and the hint
constexpr double kFocusRing = 1.5;

// Spans x0..x1 and is centred vertically on the bar at the given height.
Rect centred_band(const Rect& bar, double x0, double x1, double height) {
    const double y = bar.centre().y - height / 2;
    return {x0, y, x1, y + height};
}

}  // namespace

SearchBarLayout layout_search_bar(kesa_ui::TextRenderer& text, const Rect& bar, const SearchState& search,
                                  const SearchBarSizes& sizes) {
    SearchBarLayout l;
    // The scale is clamped so that very large text settings do not push the bar's contents past
    // twice their size.
    const double s = std::clamp(text.text_scale(), 1.0, 2.0);
    l.scale = s;
    // Toggles from the right end inwards: "Whole word", then "Case".
    double right = bar.x1 - kEdge * s;
    const std::pair<std::string_view, SearchOption> toggles[] = {{kWholeWordLabel, SearchOption::WholeWord},
                                                                 {kCaseLabel, SearchOption::MatchCase}};
    // "Whole word" sits at the far right and "Case" to its left; each step moves `right` past the
    // pill and a gap.
    for (const auto& [label, option] : toggles) {
        const double width = text.measure(label, sizes.small).width + kPillPadding * s;
        l.toggles.push_back({centred_band(bar, right - width, right, kPillHeight * s), option});
        right -= width + kGap * s;
    }
    // `right` is now one gap left of the last toggle.
    const double field_left = bar.x0 + kEdge * s;
    // The room left for a counter once the field keeps its minimum width.
    const double room = right - field_left - kFieldMin * s;
    // Tries the long form, then the short form, and otherwise shows none. An empty form, which
    // both give for an empty query, ends the search for a counter at once.
    for (const std::string& form : {counter_long(search), counter_short(search)}) {
        if (form.empty()) break;
        const double width = text.measure(form, sizes.small).width;
        // A form that would squeeze the field below its minimum is passed over for the next one.
        if (width + kGap * s > room) continue;
        l.counter = form;
        l.counter_rect = centred_band(bar, right - width, right, kPillHeight * s);
        right -= width + kGap * s;
        break;
    }
    const double space = right - field_left;
    const double hint_width = text.measure(kSearchHint, sizes.small).width;
    // Without a hint, the field takes the space clamped to 150..520 (scaled), so it keeps its
    // minimum width even when the space is smaller.
    double field_right = field_left + std::clamp(space, kFieldMin * s, kFieldMax * s);
    // The hint appears only if the field still keeps its minimum after the hint and 26 more
    // (scaled). At scale 1, a space of 400 and a hint of 170 leave 204, so the field becomes 216
    // wide and the hint starts 14 to its right.
    if (space - hint_width - kHintRoom * s >= kFieldMin * s) {
        field_right = field_left + std::min(space - hint_width - kHintGap * s, kFieldMax * s);
        l.hint = centred_band(bar, field_right + kHintGap * s, field_right + kHintGap * s + hint_width, kPillHeight * s);
    }
    l.field = centred_band(bar, field_left, field_right, kFieldHeight * s);
    // The text box leaves 32 (scaled) on the left for the magnifier and 5 on the right.
    l.input = {l.field.x0 + kInputLeft * s, l.field.y0, l.field.x1 - kInputRight * s, l.field.y1};
    return l;
}

void place_search_field(SearchState& search, kesa_ui::TextRenderer& text, const SearchBarLayout& layout,
                        const SearchBarSizes& sizes) {
    // This must run after layout and before draw_search_bar, which draws the field as left here.
    search.field.set_focused(search.focused);
    search.field.apply_layout_external(layout.input, sizes.body);
    search.field.measure(text);
}

void draw_search_bar(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                     const Rect& bar, const SearchBarLayout& l, const SearchState& search,
                     const SearchBarSizes& sizes) {
    const kesa_ui::Colors& c = theme.colors;
    scene.fill_rect(bar, c.chrome);
    // A 1-pixel border line along the bar's bottom edge.
    scene.fill_rect({bar.x0, bar.y1 - 1, bar.x1, bar.y1}, c.border);
    const double s = l.scale;

    for (const OptionTarget& toggle : l.toggles) {
        // An active toggle is filled with the accent colour and uses a contrasting ink; an
        // inactive one is drawn as a card with secondary ink.
        const bool active = toggle.option == SearchOption::WholeWord ? search.whole_word : search.match_case;
        const std::string_view label = toggle.option == SearchOption::WholeWord ? kWholeWordLabel : kCaseLabel;
        const double radius = toggle.rect.height() / 2;
        kesa_ui::Color ink = c.text_secondary;
        if (active) {
            scene.fill_rounded_rect(toggle.rect, radius, c.accent);
            ink = kesa_ui::Colors::on_accent(c.accent);
        } else {
            kesa_ui::surface::card(scene, theme, toggle.rect, radius);
        }
        const kesa_ui::Size size = text.measure(label, sizes.small);
        text.draw_text(scene, label,
                       {toggle.rect.centre().x - size.width / 2, toggle.rect.centre().y - size.height / 2}, ink,
                       sizes.small);
    }
    if (!l.counter.empty()) {
        const kesa_ui::Size size = text.measure(l.counter, sizes.small);
        text.draw_text(scene, l.counter, {l.counter_rect.x0, l.counter_rect.centre().y - size.height / 2},
                       c.text_secondary, sizes.small);
    }
    if (l.hint) {
        const kesa_ui::Size size = text.measure(kSearchHint, sizes.small);
        text.draw_text(scene, kSearchHint, {l.hint->x0, l.hint->centre().y - size.height / 2}, c.text_muted,
                       sizes.small);
    }

    kesa_ui::surface::card(scene, theme, l.field, theme.radius);
    // The magnifier is centred in the first 30 (scaled) of the field, inside the 32 reserved
    // before the text box.
    draw_glyph(scene, Glyph::Find, {l.field.x0 + kGlyphSpace * s / 2, l.field.centre().y}, c.text_secondary);
    search.field.draw(scene, text, theme);
    if (search.focused) {
        // The ring sits 1.75 pixels outside the field, so its 1.5-pixel stroke clears the field's
        // edge; its radius grows by the same amount.
        const double out = kFocusRing / 2 + 1;
        scene.stroke_rounded_rect({l.field.x0 - out, l.field.y0 - out, l.field.x1 + out, l.field.y1 + out},
                                  theme.radius + out, c.focus_ring, kFocusRing);
    }
}

}  // namespace pdf_viewer::ui
