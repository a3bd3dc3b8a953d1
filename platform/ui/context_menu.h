#pragma once
// A popup menu of text items. The caller pushes the items, opens the menu at
// a point, gives it every event first while it is open, and draws it on top.
//
// Events while open:
//   pointer move        → highlights the row under the pointer; consumed inside the box
//   press on a row      → Chosen(id), the menu closes
//   press in the box    → consumed (padding)
//   press outside       → Dismissed, the menu closes (the caller may handle the press too)
//   Escape              → Dismissed, the menu closes
//   Up / Down           → moves the highlight (wrapping); consumed
//   Return / Enter / space → Chosen(highlighted id) when a row is highlighted; consumed
//   other keys          → consumed (the menu is modal for keys)
//   wheel, focus loss, resize → Dismissed, the menu closes
//   anything else       → not consumed
// A closed menu consumes nothing.
// Thread: UI thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/access_node.h"
#include "platform/ui/event.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

struct ContextMenuItem {
    std::string id;     // returned when the item is chosen
    std::string label;  // shown text
    bool destructive = false;  // drawn in the theme's error colour
};

struct ContextMenuOutcome {
    enum class Kind { NotConsumed, Consumed, Chosen, Dismissed };
    Kind kind = Kind::NotConsumed;
    std::string id;  // the chosen item's id, for Chosen

    bool consumed() const { return kind == Kind::Consumed || kind == Kind::Chosen; }
    bool operator==(const ContextMenuOutcome&) const = default;
};

class ContextMenu {
public:
    static constexpr double kRowHeight = 28;
    static constexpr double kPadY = 6;         // above the first row and below the last
    static constexpr double kLabelPadX = 14;   // from the box's sides to the labels
    static constexpr double kMinWidth = 160;
    static constexpr double kMaxWidth = 320;
    static constexpr double kTextSize = 13;

    // Queues an item for the next open_at_clamped (items pushed while a menu
    // is open belong to the next one).
    void push(ContextMenuItem item);
    // Opens the queued items with the box's top-left at `point`, moved as
    // little as needed to keep the box inside `bounds`. Nothing opens without items.
    void open_at_clamped(Point point, const Rect& bounds);
    // Closes the menu and drops its items.
    void close();
    bool is_open() const { return m_open; }

    ContextMenuOutcome handle_event(const Event& event);
    // Draws the open menu: a raised card with one row per item.
    void draw(Scene& scene, TextRenderer& text, const Theme& theme) const;

    // The open menu's items, box and rows, for hit-testing and the
    // accessibility tree.
    const std::vector<ContextMenuItem>& items() const { return m_items; }
    const Rect& box() const { return m_box; }
    Rect item_rect(std::size_t index) const;
    std::optional<std::size_t> highlighted() const { return m_highlighted; }
    // "context-menu:item:{index}"
    static std::string item_access_id(std::size_t index);
    // The open menu as an accessibility node: a menu with one item per row,
    // the highlighted one selected.
    AccessNode accessibility() const;
    // Chooses the item an accessibility action names, as a press on its row
    // does: Chosen(id) and the menu closes. Another identifier, or a closed
    // menu, gives NotConsumed.
    ContextMenuOutcome perform_semantic_action(std::string_view id, AccessAction action);

private:
    std::optional<std::size_t> row_at(Point point) const;
    ContextMenuOutcome choose(std::size_t index);
    ContextMenuOutcome dismiss();
    ContextMenuOutcome handle_key(const Key& key);

    std::vector<ContextMenuItem> m_pending;
    std::vector<ContextMenuItem> m_items;
    Rect m_box;
    std::optional<std::size_t> m_highlighted;
    bool m_open = false;
};

}  // namespace kesa_ui
