#pragma once
// The page rail: a column of page thumbnails under a title, with an add
// button at the bottom. The widget owns the rail's layout, hit-testing,
// scrolling, hover, the reorder drag and the page menu; the caller owns the
// page pictures, draws the title band and the thumbnails' contents from the
// geometry here, feeds it pointer events in screen coordinates and drains
// the outcomes after every event.
//
// Layout inside the rail rectangle, top to bottom:
//   header band   kHeaderHeight high; the caller draws the title in it
//   scroll area   the thumbnail column, scrolled vertically and clipped here
//   footer band   kFooterHeight high with the add button; omitted (and the
//                 button hidden) when the rail is too short to keep
//                 kMinListHeight of scroll area above it
// Column: kPadY above the first thumbnail and below the last, thumbnails
// kGap apart (pitch = thumbnail height + kGap). A thumbnail spans from
// kLabelGutter inside the rail's left edge (room for its page number) to
// kRightMargin inside its right edge; its height is width × aspect.
//
// Pointer state machine (left button):
//   press on a thumbnail's row  → pressed; moving more than kDragThreshold
//                                 from the press starts a reorder drag
//   release while pressed       → SelectPage(row)
//   release while dragging      → MovePage(from, drop_index()) unless it
//                                 would land where it was
//   press on the add button     → release on it gives Import
//   press on the scroll thumb   → the thumb follows the pointer
//   press while the menu is open→ chooses an item (its outcome) or closes
//                                 the menu; either way nothing else happens
//   Escape                      → cancels any press or drag, closes the menu
// Right press on a thumbnail's row opens the page menu for that page. A row
// is a thumbnail with its page number and margins, not the gap below it.
// The menu may reach past the rail: while menu_open(), the caller passes
// presses and motions anywhere in the window.
//
// Move semantics: MovePage{from f, to t} names a gap of the present order,
// 0 … n: the page at f is taken out and put back right after the page now
// at t − 1, or first when t is 0. A move never has t = f or t = f + 1 (that
// would leave the order unchanged). In the new order the page sits at t
// when t < f and at t − 1 when t > f. For five pages, dragging the third
// (f = 2) to the top gives t = 0; dragging it below the fifth gives t = 5.
//
// Thread: UI thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/clock.h"
#include "platform/ui/context_menu.h"
#include "platform/ui/geometry.h"
#include "platform/ui/viewport_state.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

// What the rail asks of its owner; indices are 0-based positions in the
// page order the rail was last laid out with.
struct RailOutcome {
    enum class Kind { SelectPage, MovePage, DuplicatePage, DeletePage, Import };
    Kind kind = Kind::SelectPage;
    std::size_t page = 0;  // the page selected, moved, duplicated or deleted
    std::size_t to = 0;    // MovePage only: the gap it moves to (see above)

    static RailOutcome select_page(std::size_t k) { return {Kind::SelectPage, k, 0}; }
    static RailOutcome move_page(std::size_t from, std::size_t to) { return {Kind::MovePage, from, to}; }
    static RailOutcome duplicate_page(std::size_t f) { return {Kind::DuplicatePage, f, 0}; }
    static RailOutcome delete_page(std::size_t f) { return {Kind::DeletePage, f, 0}; }
    static RailOutcome import_pages() { return {Kind::Import, 0, 0}; }
    bool operator==(const RailOutcome&) const = default;
};

// A thumbnail on screen, for the accessibility tree.
struct RailThumb {
    std::size_t index = 0;
    Rect rect;  // the thumbnail's rectangle clipped to the scroll area
    bool operator==(const RailThumb&) const = default;
};

class PageSidebar {
public:
    static constexpr double kHeaderHeight = 34;
    static constexpr double kFooterHeight = 48;
    static constexpr double kButtonHeight = 28;
    static constexpr double kMinListHeight = 80;
    static constexpr double kLabelGutter = 28;
    static constexpr double kRightMargin = 12;
    static constexpr double kGap = 14;
    static constexpr double kPadY = 12;
    static constexpr double kMinAspect = 0.05;
    static constexpr double kMaxAspect = 20;
    static constexpr double kLabelSize = 11;
    // The visible band is the scroll area less this much at its top and bottom.
    static constexpr double kBandInset = 4;
    static constexpr double kDragThreshold = 4;
    // Within this distance of the scroll area's top or bottom (or past it) a
    // drag scrolls the list, faster the deeper the pointer is, up to kAutoScrollSpeed.
    static constexpr double kAutoScrollZone = 32;
    static constexpr double kAutoScrollSpeed = 720;  // pixels per second
    static constexpr Millis kMaxTickStep{50};         // longer frame gaps scroll as this much

    // Page menu item ids.
    static constexpr const char* kMenuDuplicate = "duplicate-page";
    static constexpr const char* kMenuDelete = "delete-page";
    static constexpr const char* kMenuMoveUp = "move-page-up";
    static constexpr const char* kMenuMoveDown = "move-page-down";

    // `aspect` is the thumbnails' height ÷ width until the first begin_frame.
    PageSidebar(double aspect, std::string title, std::string add_label);

    // Lays the rail out for this frame (call before drawing or hit-testing).
    // An aspect that is not a positive number keeps the previous one; others
    // are clamped to kMinAspect … kMaxAspect. The scroll is clamped to the new
    // column; a press, drag or menu whose page no longer exists is dropped,
    // and the menu closes when the page count changed.
    void begin_frame(const Rect& rail, std::size_t page_count, double aspect);

    // Geometry of the last layout, in screen coordinates.
    const Rect& rail() const { return m_rail; }
    const Rect& header_rect() const { return m_header; }
    // Where the thumbnails are drawn; the caller clips to it.
    const Rect& scroll_area() const { return m_area; }
    // Rows whose rectangle intersects this band are drawn.
    Rect visible_band() const;
    // Per page index its thumbnail rectangle, scrolled, in order.
    const std::vector<Rect>& thumb_rects() const { return m_rects; }
    // Where thumbnail `index` is drawn this frame: its slot, shifted one
    // pitch toward the vacated slot while a drag passes over it; the dragged
    // page's own index gives dragged_rect().
    Rect displaced_rect(std::size_t index) const;
    // `column_rect`, given as if the column were not scrolled, moved by the scroll.
    Rect translated(const Rect& column_rect) const;
    std::optional<Rect> add_button_rect() const { return m_add_button; }
    double pitch() const { return m_thumb.height + kGap; }
    Size thumb_size() const { return m_thumb; }
    double aspect() const { return m_aspect; }
    double scroll() const { return m_viewport.scroll().y; }
    double max_scroll() const { return m_viewport.max_scroll().y; }
    // Text size of the title and the page numbers.
    double label_size() const { return kLabelSize; }
    const std::string& title() const { return m_title; }
    const std::string& add_label() const { return m_add_label; }
    // The thumbnails intersecting the visible band at their slots, in order
    // (a stable hook for the accessibility tree).
    std::vector<RailThumb> visible_thumbs() const;

    // Pointer input, screen coordinates. Each returns whether a redraw is
    // needed; outcomes are queued for take_outcomes.
    bool on_press(Point p);
    bool on_motion(Point p);
    bool on_release(Point p);
    // `dy` in pixels, positive moves the list down (shows later pages).
    bool on_wheel(double dy);
    // Scrolls just enough to show thumbnail `index` whole (with its label
    // gap) in the visible band; nothing while a press, drag or menu is
    // held. Returns whether it scrolled.
    bool reveal(std::size_t index);
    // Opens the page menu at `p` for the row under it (kept inside `bounds`,
    // by default the rail and the width of a menu to its right); a press
    // elsewhere closes an open menu.
    bool on_right_press(Point p, std::optional<Rect> bounds = std::nullopt);
    bool on_escape();
    // True while a drag is held in an auto-scroll zone that can still scroll;
    // the caller then keeps frames coming and calls tick every frame.
    bool needs_frame() const;
    // Advances the drag's auto-scroll to `now`; reports whether it scrolled.
    bool tick(Instant now);

    std::vector<RailOutcome> take_outcomes();

    // Interaction state for drawing.
    std::optional<std::size_t> hovered_index() const { return m_hovered; }
    bool dragging() const { return m_drag.has_value(); }
    std::optional<std::size_t> dragged_index() const;
    // Where the dragged page would land, as a MovePage gap; equal to
    // dragged_index() while it would stay where it is.
    std::optional<std::size_t> drop_index() const;
    // The dragged thumbnail: its column position, at the pointer's height
    // (its centre kept inside the scroll area).
    std::optional<Rect> dragged_rect() const;
    bool menu_open() const { return m_menu.is_open(); }
    // Chooses a page menu item named by an accessibility action
    // ("context-menu:item:{index}"), as a press on it does, queueing its
    // outcome; false when no menu is open or it has no such item.
    bool perform_menu_action(std::string_view id, AccessAction action);
    std::optional<std::size_t> menu_page() const;
    const ContextMenu& menu() const { return m_menu; }

    // Drawing: the scroll thumb over the column; the footer's top edge and
    // the add button (hovered when `pointer` is on it) when shown; the open menu.
    void draw_scrollbar(Scene& scene, const Theme& theme) const;
    void draw_add_button(Scene& scene, TextRenderer& text, const Theme& theme, Point pointer) const;
    void draw_menu(Scene& scene, TextRenderer& text, const Theme& theme) const;

private:
    enum class Target { Thumb, AddButton };
    struct Press {
        Target target = Target::Thumb;
        std::size_t index = 0;
        Point at;
        double grab_dy = 0;  // pointer y − thumbnail top
    };
    struct Drag {
        std::size_t from = 0;
        double grab_dy = 0;  // pointer y − thumbnail top at the press
        Point pointer;
        std::optional<Instant> last_tick;
    };

    void relayout();
    void rebuild_rects();
    double column_height() const;
    double column_top() const;  // screen y of the column's top at the present scroll
    void scroll_by(double dy);
    std::optional<std::size_t> row_at(Point p) const;
    bool update_hover();
    void start_drag(Point p);
    double auto_scroll_velocity() const;
    void open_menu(std::size_t page, Point p, const Rect& bounds);
    void choose_menu_item(const std::string& id);
    void finish_drag();

    std::string m_title;
    std::string m_add_label;
    double m_aspect;
    std::size_t m_count = 0;
    Rect m_rail, m_header, m_area, m_footer;
    std::optional<Rect> m_add_button;
    Size m_thumb;
    std::vector<Rect> m_rects;
    ViewportState m_viewport;  // vertical scroll of the column within the scroll area

    std::optional<Point> m_pointer;  // last pointer position seen
    std::optional<std::size_t> m_hovered;
    bool m_add_hovered = false;
    std::optional<Press> m_press;
    std::optional<Drag> m_drag;
    std::optional<ScrollbarGrab> m_scroll_grab;
    ContextMenu m_menu;
    std::size_t m_menu_page = 0;
    std::size_t m_menu_count = 0;  // page count when the menu opened
    std::vector<RailOutcome> m_outcomes;
};

}  // namespace kesa_ui
