#pragma once
// The search bar: a band under the toolbar with the query field (magnifier,
// placeholder, focus ring), the key hint when there is room for it, the
// result counter (long, short or none, whatever fits) and the "Whole word"
// and "Case" toggles at the right end. Layout is a pure function of the bar,
// the texts' widths and the state, so tests check it without drawing.
// Thread: UI thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"
#include "ui/search_state.h"

namespace kesa_ui {
class Scene;
class TextRenderer;
struct Theme;
}  // namespace kesa_ui

namespace pdf_viewer::ui {

inline constexpr std::string_view kWholeWordLabel = "Whole word";
inline constexpr std::string_view kCaseLabel = "Case";
inline constexpr std::string_view kSearchHint = "Enter ▸ next  ·  Esc ▸ close";

struct SearchBarSizes {
    double body = 14;   // the field's text
    double small = 12;  // toggles, counter, hint
};

struct SearchBarLayout {
    double scale = 1;  // the text scale the bar was laid out at, 1..2
    kesa_ui::Rect field;
    kesa_ui::Rect input;  // the text box inside the field
    std::optional<kesa_ui::Rect> hint;
    std::string counter;  // the form that fits, possibly empty
    kesa_ui::Rect counter_rect;
    std::vector<OptionTarget> toggles;  // "Whole word", then "Case"
};

SearchBarLayout layout_search_bar(kesa_ui::TextRenderer& text, const kesa_ui::Rect& bar, const SearchState& search,
                                  const SearchBarSizes& sizes);

// Places the query field in the bar's layout and measures it for drawing.
void place_search_field(SearchState& search, kesa_ui::TextRenderer& text, const SearchBarLayout& layout,
                        const SearchBarSizes& sizes);

// Draws the bar as laid out, with the field as place_search_field left it.
void draw_search_bar(kesa_ui::Scene& scene, kesa_ui::TextRenderer& text, const kesa_ui::Theme& theme,
                     const kesa_ui::Rect& bar, const SearchBarLayout& layout, const SearchState& search,
                     const SearchBarSizes& sizes);

}  // namespace pdf_viewer::ui
