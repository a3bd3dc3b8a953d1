#pragma once
// What a press started and its release ends: a text selection, a pan, a
// region drag, a mark being drawn, a note marker being moved, a rail resize.
// A press starts at most one of them; the text selection alone outlives its
// release, until a press elsewhere clears it.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/drag_select.h"
#include "platform/ui/geometry.h"
#include "platform/ui/marker_drag.h"
#include "ui/text_geometry.h"
#include "ui/tool.h"

namespace pdf_viewer::ui {

enum class Granularity { Character, Word, Line };

struct TextSelection {
    std::uint32_t page = 1;  // 1-based
    std::size_t anchor = 0;  // character indices into the page's text layer
    std::size_t focus = 0;
    CharRange anchor_range;  // what the press selected (a word, a line)
    Granularity granularity = Granularity::Character;
    bool dragging = false;

    // The selected characters: anchor to focus, united with the anchor range
    // for word and line selections.
    CharRange range() const;
    // Whether anything is selected (the two ends differ, or a word or line was picked).
    bool is_empty() const;
};

struct PanDrag {
    kesa_ui::Point press;            // screen
    kesa_ui::Point scroll_at_press;
    bool moved = false;
};

struct RegionDrag {
    std::uint32_t page = 1;
    kesa_ui::Point start;    // page units
    kesa_ui::Point current;  // page units, even off the page
};

struct NoteDrag {
    kesa_ui::MarkerDrag drag;  // page units
    std::uint32_t page = 1;
};

struct MarkInProgress {
    Tool tool = Tool::Highlight;  // Highlight or Draw
    std::uint32_t page = 1;
    std::vector<kesa_ui::Point> points;  // page units; Draw
    kesa_ui::Point start, current;       // page units; Highlight
};

struct SelectionState {
    std::optional<TextSelection> text;
    std::optional<PanDrag> pan;
    std::optional<RegionDrag> region;
    std::optional<MarkInProgress> mark;
    std::optional<NoteDrag> marker;
    std::optional<double> rail_resize;  // the pointer's x at the press
    kesa_ui::gesture::DragSelect clicks;

    // A pointer drag of any kind is under way.
    bool dragging() const {
        return pan || region || mark || marker || rail_resize || (text && text->dragging);
    }
};

}  // namespace pdf_viewer::ui
