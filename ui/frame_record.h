#pragma once
// What one drawn frame leaves behind for the input that follows it: every
// clickable region in paint order, one list for the whole window, and the
// few facts later frames compare against (the page it showed). Drawing
// returns it as a value; the application keeps the last one. Input tests the
// list topmost first, so whatever was painted over a region also takes its
// presses. Regions carry stable ids, never pointers, so hover and press
// state survive from one frame to the next.
// Thread: UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "ui/sidebar.h"

namespace pdf_viewer::ui {

enum class HitKind : std::uint8_t {
    // The toolbar's band and its controls.
    ToolbarBand,
    Thumbnails,
    Open,
    Save,
    Tool,         // index: the tool
    Swatch,       // index: the colour
    ColorButton,  // the one swatch that stands for the five in a narrow toolbar
    ZoomOut,
    ZoomLabel,
    ZoomIn,
    Fit,
    Find,
    Sidebar,
    // The empty state and the password a protected file asks for.
    EmptyOpen,
    PasswordPrompt,
    PasswordField,
    // The page indicator: its ends and its middle.
    BubblePrevious,
    BubbleNext,
    Bubble,
    // The selection toolbar over a finished text selection.
    HudPanel,
    HudCopy,
    HudColor,  // index: the colour
    HudNote,
    // The document area, between and around the pages, and each page's slot.
    DocumentArea,
    Page,  // index: the 0-based page index
    // The dimmed document under a panel laid over it in a narrow window.
    Scrim,
    // The page rail: its column (the rail widget resolves what lies in it),
    // the edge that resizes it, and its page menu, which takes every press
    // while it is open.
    Rail,
    RailGrip,
    RailMenu,
    // The review sidebar's ground, and its targets.
    SidebarPanel,
    SidebarTarget,  // index: the target's SidebarTargetKind; number and key: its payload
    // The search bar, its field and its two options.
    SearchBar,
    SearchField,
    SearchOption,  // index: the SearchOption
    // The context menu of a review mark, and the five colours' popup.
    ContextMenu,
    ColorPopup,
    ColorPopupSwatch,  // index: the colour
};

struct HitId {
    HitId() = default;
    HitId(HitKind kind_, std::uint32_t index_ = 0, std::uint64_t number_ = 0, std::string key_ = {})
        : kind(kind_), index(index_), number(number_), key(std::move(key_)) {}

    HitKind kind = HitKind::ToolbarBand;
    std::uint32_t index = 0;
    std::uint64_t number = 0;
    std::string key;
    bool operator==(const HitId&) const = default;
};

struct Hit {
    HitId id;
    kesa_ui::Rect rect;
};

class HitList {
public:
    void push(HitId id, const kesa_ui::Rect& rect) { m_hits.push_back({std::move(id), rect}); }

    // The topmost region containing `point`.
    const Hit* top_at(kesa_ui::Point point) const;
    // The topmost region of `kind` (and `index`) containing `point`, looking
    // through the regions above it.
    const Hit* top_of_kind_at(kesa_ui::Point point, HitKind kind) const;
    // The rectangle a region was drawn at, if it was drawn.
    std::optional<kesa_ui::Rect> rect_of(HitKind kind, std::uint32_t index = 0) const;
    const std::vector<Hit>& regions() const { return m_hits; }

private:
    std::vector<Hit> m_hits;  // paint order
};

struct FrameRecord {
    HitList hits;
    // The review sidebar's targets as drawn (also in `hits`), which the
    // accessibility tree names.
    std::vector<SidebarTarget> sidebar_targets;
    // The 1-based page the frame showed as current (0 before any document).
    std::uint32_t shown_page = 0;
};

}  // namespace pdf_viewer::ui
