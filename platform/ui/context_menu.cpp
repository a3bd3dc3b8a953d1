/*
 * Runs a modal popup menu. Items are queued with push and moved into the open menu by
 * open_at_clamped; events are then given to handle_event, which highlights, chooses or dismisses.
 * The box is sized from an estimated text width, not a measured one, and rows are stacked at a
 * fixed height below a top pad. Choosing or dismissing always closes and empties the menu. The
 * same rows feed drawing, hit-testing and the accessibility tree, whose item ids
 * perform_semantic_action parses back into row indices.
 */
#include "platform/ui/context_menu.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

constexpr double kRadius = 8;
constexpr std::string_view kItemIdPrefix = "context-menu:item:";
constexpr std::string_view kMenuLabel = "Context menu";
constexpr double kRowInset = 4;  // between the box's sides and a highlighted row
// The box is sized without a text renderer, from an average advance per
// character of the label font; labels that still overflow are clipped.
constexpr double kAverageAdvance = 0.58 * ContextMenu::kTextSize;

// UTF-8 continuation bytes have the form 10xxxxxx.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Counts characters as bytes minus continuation bytes; e.g. "café" is 5 bytes with 1 continuation,
// so 4.
std::size_t code_points(std::string_view text) {
    const auto continuations = std::count_if(text.begin(), text.end(), is_continuation_byte);
    return text.size() - static_cast<std::size_t>(continuations);
}

double menu_width(const std::vector<ContextMenuItem>& items) {
    std::size_t longest = 0;
    for (const ContextMenuItem& item : items) longest = std::max(longest, code_points(item.label));
    // E.g. a longest label of 10 characters gives 10 × 7.54 + 28 = 103.4, clamped up to 160; 40
    // characters give 329.6, clamped down to 320.
    const double width = static_cast<double>(longest) * kAverageAdvance + 2 * ContextMenu::kLabelPadX;
    return std::clamp(width, ContextMenu::kMinWidth, ContextMenu::kMaxWidth);
}

}  // namespace

void ContextMenu::push(ContextMenuItem item) { m_pending.push_back(std::move(item)); }

void ContextMenu::open_at_clamped(Point point, const Rect& bounds) {
    // Cleared after the move because a moved-from vector's contents are unspecified.
    m_items = std::move(m_pending);
    m_pending.clear();
    m_highlighted.reset();
    if (m_items.empty()) {
        close();
        return;
    }
    // Height is one row per item plus both pads; e.g. 3 items give 3 × 28 + 12 = 96.
    const Size size{menu_width(m_items), static_cast<double>(m_items.size()) * kRowHeight + 2 * kPadY};
    m_box = Rect::from_origin_size(point, size).kept_inside(bounds);
    m_open = true;
}

void ContextMenu::close() {
    m_open = false;
    m_items.clear();
    m_highlighted.reset();
    m_box = {};
}

Rect ContextMenu::item_rect(std::size_t index) const {
    // Rows span the box's full width and start kPadY below its top.
    const double y0 = m_box.y0 + kPadY + static_cast<double>(index) * kRowHeight;
    return {m_box.x0, y0, m_box.x1, y0 + kRowHeight};
}

std::string ContextMenu::item_access_id(std::size_t index) {
    // The literal must stay equal to kItemIdPrefix, or perform_semantic_action stops recognising
    // these ids.
    return fmt::format("context-menu:item:{}", index);
}

AccessNode ContextMenu::accessibility() const {
    std::vector<AccessNode> items;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        items.push_back({.role = AccessRole::MenuItem,
                         .label = m_items[i].label,
                         .id = item_access_id(i),
                         .rect = item_rect(i),
                         .selected = m_highlighted == i});
    return AccessNode{.role = AccessRole::Menu, .label = std::string(kMenuLabel), .rect = m_box}.with_children(
        std::move(items));
}

ContextMenuOutcome ContextMenu::perform_semantic_action(std::string_view id, AccessAction) {
    if (!m_open || !id.starts_with(kItemIdPrefix)) return {};
    const std::string_view digits = id.substr(kItemIdPrefix.size());
    std::size_t index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The whole suffix must parse as a decimal index below the item count, so
    // "context-menu:item:2x" or an out-of-range index is not consumed. The action kind is ignored.
    if (ec != std::errc{} || end != digits.data() + digits.size() || index >= m_items.size()) return {};
    return choose(index);
}

std::optional<std::size_t> ContextMenu::row_at(Point point) const {
    // Padding strips above and below the rows match no row.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (item_rect(i).contains(point)) return i;
    return std::nullopt;
}

ContextMenuOutcome ContextMenu::choose(std::size_t index) {
    // The id is copied out before close() clears the items.
    ContextMenuOutcome outcome{ContextMenuOutcome::Kind::Chosen, m_items[index].id};
    close();
    return outcome;
}

ContextMenuOutcome ContextMenu::dismiss() {
    close();
    return {ContextMenuOutcome::Kind::Dismissed, {}};
}

ContextMenuOutcome ContextMenu::handle_key(const Key& key) {
    // Non-zero here: this is reached only while the menu is open, and open_at_clamped never opens
    // with no items.
    const std::size_t n = m_items.size();
    if (key.key == "Escape") return dismiss();
    if (key.key == "Down" || key.key == "KP_Down") {
        m_highlighted = m_highlighted ? (*m_highlighted + 1) % n : 0;
    } else if (key.key == "Up" || key.key == "KP_Up") {
        // Up from no highlight goes to the last row; with 3 rows, Up from 0 gives (0 + 3 − 1) % 3
        // = 2.
        m_highlighted = m_highlighted ? (*m_highlighted + n - 1) % n : n - 1;
    } else if ((key.key == "Return" || key.key == "KP_Enter" || key.key == "space") && m_highlighted) {
        return choose(*m_highlighted);
    }
    return {ContextMenuOutcome::Kind::Consumed, {}};
}

ContextMenuOutcome ContextMenu::handle_event(const Event& event) {
    const ContextMenuOutcome not_consumed{};
    const ContextMenuOutcome consumed{ContextMenuOutcome::Kind::Consumed, {}};
    if (!m_open) return not_consumed;
    if (const auto* key = std::get_if<Key>(&event)) return handle_key(*key);
    if (const auto* move = std::get_if<PointerMove>(&event)) {
        // Moving off the rows clears the highlight.
        m_highlighted = row_at(move->pos);
        return m_box.contains(move->pos) ? consumed : not_consumed;
    }
    if (const auto* press = std::get_if<PointerPress>(&event)) {
        if (!m_box.contains(press->pos)) return dismiss();
        // A press on a row with another button, or a press on the padding, is consumed without
        // choosing.
        if (auto row = row_at(press->pos); row && press->button == 1) return choose(*row);
        return consumed;
    }
    if (const auto* release = std::get_if<PointerRelease>(&event))
        return m_box.contains(release->pos) ? consumed : not_consumed;
    if (std::holds_alternative<Wheel>(event) || std::holds_alternative<Pinch>(event) ||
        std::holds_alternative<Resize>(event))
        return dismiss();
    if (const auto* focus = std::get_if<Focus>(&event); focus && !focus->focused) return dismiss();
    return not_consumed;
}

void ContextMenu::draw(Scene& scene, TextRenderer& text, const Theme& theme) const {
    if (!m_open) return;
    surface::card(scene, theme, m_box, kRadius);
    const TextStyle style(kTextSize);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Rect row = item_rect(i);
        // The highlight is inset kRowInset from the box's sides with 5-unit corners.
        if (m_highlighted == i)
            scene.fill_rounded_rect({row.x0 + kRowInset, row.y0, row.x1 - kRowInset, row.y1}, 5,
                                    theme.colors.surface_hover);
        const ContextMenuItem& item = m_items[i];
        const Color color = item.destructive ? theme.colors.error : theme.colors.text_primary;
        const Size size = text.measure_styled(item.label, style);
        // The clip keeps an overflowing label inside the highlighted area.
        scene.push_clip({row.x0 + kRowInset, row.y0, row.x1 - kRowInset, row.y1});
        const Point origin{row.x0 + kLabelPadX, row.centre().y - size.height / 2};
        text.draw_text_styled(scene, item.label, origin, color, style);
        scene.pop_clip();
    }
}

}  // namespace kesa_ui
