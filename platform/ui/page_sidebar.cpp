/*
 * Implements the page rail's per-frame layout and its pointer state machine. begin_frame stores
 * the rail, page count and aspect and drops press, drag or menu state that no longer fits.
 * relayout then derives the bands, thumbnail size and scroll content, and rebuild_rects places
 * each thumbnail in screen coordinates at the present scroll. Event handlers move between press,
 * drag and scrollbar-grab states held in optionals and queue RailOutcome values that the caller
 * drains with take_outcomes. Every scroll change must rebuild the rectangles, since hit-testing,
 * the drop position and drawing all read them.
 */
#include "platform/ui/page_sidebar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/ui/button.h"
#include "platform/ui/event.h"
#include "platform/ui/scene.h"
#include "platform/ui/surface.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

// A value that is not a positive number keeps `previous`.
double sanitized_aspect(double aspect, double previous) {
    // NaN, infinities, zero and negatives fall back: aspect 0 with previous 1.4 gives 1.4, while
    // 30 clamps to 20.
    if (!std::isfinite(aspect) || aspect <= 0) return previous;
    return std::clamp(aspect, PageSidebar::kMinAspect, PageSidebar::kMaxAspect);
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

PageSidebar::PageSidebar(double aspect, std::string title, std::string add_label)
    : m_title(std::move(title)), m_add_label(std::move(add_label)), m_aspect(sanitized_aspect(aspect, 1.0)) {}

void PageSidebar::begin_frame(const Rect& rail, std::size_t page_count, double aspect) {
    m_rail = rail;
    m_count = page_count;
    m_aspect = sanitized_aspect(aspect, m_aspect);
    // Stale state is dropped while indices can still be checked against the new count; the menu
    // closes on any count change because its items were built for the old count.
    if (m_menu.is_open() && m_menu_count != page_count) m_menu.close();
    if (m_drag && m_drag->from >= page_count) m_drag.reset();
    if (m_press && m_press->target == Target::Thumb && m_press->index >= page_count) m_press.reset();
    relayout();
    // Checked only after relayout, which decides whether the footer and its button exist this
    // frame.
    if (m_press && m_press->target == Target::AddButton && !m_add_button) m_press.reset();
    // Rows may have moved under a pointer that did not.
    update_hover();
}

void PageSidebar::relayout() {
    const Rect& r = m_rail;
    const double header_bottom = std::min(r.y0 + kHeaderHeight, r.y1);
    m_header = {r.x0, r.y0, r.x1, header_bottom};
    // The footer needs 48 + 80 = 128 below the header; a shorter rail gives all of that space to
    // the scroll area and has no add button.
    const bool footer = r.y1 - header_bottom >= kFooterHeight + kMinListHeight;
    const double footer_top = footer ? r.y1 - kFooterHeight : r.y1;
    m_footer = {r.x0, footer_top, r.x1, r.y1};
    m_add_button.reset();
    if (footer) {
        const double y0 = footer_top + (kFooterHeight - kButtonHeight) / 2;
        m_add_button = Rect{r.x0 + kRightMargin, y0, r.x1 - kRightMargin, y0 + kButtonHeight};
    }
    m_area = {r.x0, header_bottom, r.x1, footer_top};
    // A rail 200 wide gives 200 − 28 − 12 = 160, and aspect 1.25 makes it 200 high with pitch 214;
    // the floor of 1 keeps a very narrow rail from giving zero or negative sizes.
    const double width = std::max(r.width() - kLabelGutter - kRightMargin, 1.0);
    m_thumb = {width, width * m_aspect};
    m_viewport.set_rect(m_area);
    m_viewport.set_content_size({m_area.width(), column_height()});
    rebuild_rects();
}

double PageSidebar::column_height() const {
    if (m_count == 0) return 0;
    // Padding twice, n pitches, less the gap after the last: three thumbnails 200 high give 24 +
    // 642 − 14 = 652.
    return 2 * kPadY + static_cast<double>(m_count) * pitch() - kGap;
}

double PageSidebar::column_top() const { return m_area.y0 + kPadY - scroll(); }

void PageSidebar::rebuild_rects() {
    m_rects.resize(m_count);
    const double x0 = m_rail.x0 + kLabelGutter;
    const double top = column_top();
    for (std::size_t i = 0; i < m_count; ++i) {
        const double y0 = top + static_cast<double>(i) * pitch();
        m_rects[i] = {x0, y0, x0 + m_thumb.width, y0 + m_thumb.height};
    }
}

void PageSidebar::scroll_by(double dy) {
    m_viewport.pan_by(0, dy);
    rebuild_rects();
}

Rect PageSidebar::visible_band() const {
    return {m_area.x0, m_area.y0 + kBandInset, m_area.x1, m_area.y1 - kBandInset};
}

Rect PageSidebar::translated(const Rect& column_rect) const { return column_rect.translated(0, -scroll()); }

std::vector<RailThumb> PageSidebar::visible_thumbs() const {
    std::vector<RailThumb> thumbs;
    const Rect band = visible_band();
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (!m_rects[i].intersect(band).is_empty()) thumbs.push_back({i, m_rects[i].intersect(m_area)});
    return thumbs;
}

Rect PageSidebar::displaced_rect(std::size_t index) const {
    if (index >= m_rects.size()) return {};
    if (!m_drag) return m_rects[index];
    const std::size_t from = m_drag->from;
    const std::size_t to = drop_index().value_or(from);
    if (index == from) return dragged_rect().value_or(m_rects[index]);
    // The pages the drag has passed close the gap it left.
    if (to < from && index >= to && index < from) return m_rects[index].translated(0, pitch());
    // With from 2 and to 4 only page 3 moves up; with from 2 and to 0, pages 0 and 1 move down.
    if (to > from && index > from && index < to) return m_rects[index].translated(0, -pitch());
    return m_rects[index];
}

std::optional<std::size_t> PageSidebar::dragged_index() const {
    if (!m_drag) return std::nullopt;
    return m_drag->from;
}

std::optional<Rect> PageSidebar::dragged_rect() const {
    if (!m_drag || m_drag->from >= m_rects.size()) return std::nullopt;
    const double h = m_thumb.height;
    // The pointer less the grab offset keeps the thumbnail held where it was grabbed; the max
    // keeps clamp's upper bound from falling below its lower bound.
    const double centre =
        std::clamp(m_drag->pointer.y - m_drag->grab_dy + h / 2, m_area.y0, std::max(m_area.y0, m_area.y1));
    const Rect& slot = m_rects[m_drag->from];
    return Rect{slot.x0, centre - h / 2, slot.x1, centre + h / 2};
}

std::optional<std::size_t> PageSidebar::drop_index() const {
    const auto rect = dragged_rect();
    if (!rect) return std::nullopt;
    // The slots whose centre lies above the dragged thumbnail's centre,
    // counting its own slot: slot j's centre is above it when j < x.
    const double x = (rect->centre().y - column_top() - m_thumb.height / 2) / pitch();
    // With pitch 214 and the dragged top 1.5 pitches below the column top, x is 1.5 and slots 0
    // and 1 lie above, so above is 2.
    const auto above = static_cast<std::size_t>(std::clamp(std::ceil(x), 0.0, static_cast<double>(m_count)));
    // Just below its own slot is where it already is.
    return above == m_drag->from + 1 ? m_drag->from : above;
}

std::optional<std::size_t> PageSidebar::menu_page() const {
    if (!m_menu.is_open()) return std::nullopt;
    return m_menu_page;
}

// The row of a thumbnail: the thumbnail with its page number to the left and
// the margin to the right, not the gaps between thumbnails.
std::optional<std::size_t> PageSidebar::row_at(Point p) const {
    if (!m_area.contains(p) || m_count == 0) return std::nullopt;
    // A y within a slot but past its thumbnail's bottom lies in the gap: with pitch 214 and height
    // 200, 205 below the column top hits no row.
    const double slot = (p.y - column_top()) / pitch();
    if (slot < 0 || slot >= static_cast<double>(m_count)) return std::nullopt;
    const auto i = static_cast<std::size_t>(slot);
    if (p.y >= m_rects[i].y1) return std::nullopt;
    return i;
}

bool PageSidebar::update_hover() {
    const auto before = std::pair(m_hovered, m_add_hovered);
    // No hover while a drag or scrollbar grab holds the pointer, or before any pointer was seen.
    const bool free = m_pointer && !m_drag && !m_scroll_grab;
    m_hovered = free ? row_at(*m_pointer) : std::nullopt;
    m_add_hovered = free && m_add_button && m_add_button->contains(*m_pointer);
    return before != std::pair(m_hovered, m_add_hovered);
}

bool PageSidebar::on_press(Point p) {
    m_pointer = p;
    if (m_menu.is_open()) {
        // A press while the menu is open only chooses or dismisses.
        const ContextMenuOutcome outcome = m_menu.handle_event(PointerPress{p, 1, 1, kModNone});
        if (outcome.kind == ContextMenuOutcome::Kind::Chosen) choose_menu_item(outcome.id);
        // Every menu outcome other than Consumed asks for a redraw.
        return outcome.kind != ContextMenuOutcome::Kind::Consumed;
    }
    // A press that arrives without the release of the last one starts afresh.
    const bool was_dragging = m_drag.has_value();
    m_drag.reset();
    m_press.reset();
    m_scroll_grab = m_viewport.scrollbar_hit(p);
    // The scrollbar wins over rows and the add button; it redraws only when hover changed or a
    // stale drag was cancelled.
    if (m_scroll_grab) return update_hover() || was_dragging;
    if (m_add_button && m_add_button->contains(p)) {
        m_press = Press{Target::AddButton, 0, p, 0};
        return true;
    }
    // grab_dy is carried into the drag so the thumbnail does not jump when the drag starts.
    if (const auto row = row_at(p)) m_press = Press{Target::Thumb, *row, p, p.y - m_rects[*row].y0};
    return was_dragging;
}

void PageSidebar::start_drag(Point p) {
    m_drag = Drag{m_press->index, m_press->grab_dy, p, std::nullopt};
    m_press.reset();
    update_hover();
}

bool PageSidebar::on_motion(Point p) {
    m_pointer = p;
    if (m_scroll_grab) {
        const double before = scroll();
        m_viewport.drag_scrollbar(*m_scroll_grab, p);
        rebuild_rects();
        // Redraw only when dragging the scrollbar actually changed the scroll.
        return scroll() != before;
    }
    bool redraw = false;
    if (m_menu.is_open()) {
        const auto before = m_menu.highlighted();
        m_menu.handle_event(PointerMove{p, kModNone});
        redraw = m_menu.highlighted() != before;
    }
    // Distance is measured from the press, not the last motion, so small movements add up to a
    // drag.
    if (m_press && m_press->target == Target::Thumb && distance(p, m_press->at) > kDragThreshold) start_drag(p);
    if (m_drag) {
        m_drag->pointer = p;
        return true;
    }
    return update_hover() || redraw;
}

bool PageSidebar::on_release(Point p) {
    m_pointer = p;
    if (m_scroll_grab) {
        m_scroll_grab.reset();
        return update_hover();
    }
    if (m_drag) {
        m_drag->pointer = p;
        finish_drag();
        update_hover();
        return true;
    }
    if (!m_press) return false;
    const Press press = *m_press;
    m_press.reset();
    if (press.target == Target::Thumb) {
        m_outcomes.push_back(RailOutcome::select_page(press.index));
    } else if (m_add_button && m_add_button->contains(p)) {
        m_outcomes.push_back(RailOutcome::import_pages());
    }
    return true;
}

void PageSidebar::finish_drag() {
    const std::size_t from = m_drag->from;
    // drop_index reads m_drag, so it is taken before the reset.
    const std::size_t to = drop_index().value_or(from);
    m_drag.reset();
    if (to != from) m_outcomes.push_back(RailOutcome::move_page(from, to));
}

bool PageSidebar::reveal(std::size_t index) {
    if (index >= m_rects.size() || m_press || m_drag || m_menu.is_open()) return false;
    const Rect band = visible_band();
    const Rect& thumb = m_rects[index];
    double dy = 0;
    // Above the band the thumbnail scrolls until its top sits kGap inside; below, until its bottom
    // does, but never so far that its top leaves the band. Band top 100 and thumbnail top 90 give
    // dy = 90 − 14 − 100 = −24.
    if (thumb.y0 - kGap < band.y0) dy = thumb.y0 - kGap - band.y0;
    else if (thumb.y1 + kGap > band.y1) dy = std::min(thumb.y1 + kGap - band.y1, thumb.y0 - kGap - band.y0);
    if (dy == 0) return false;
    const double before = scroll();
    scroll_by(dy);
    return scroll() != before;
}

bool PageSidebar::on_wheel(double dy) {
    bool redraw = false;
    if (m_menu.is_open()) {
        // The page under the menu is about to move away from it.
        m_menu.close();
        redraw = true;
    }
    // A non-finite delta is ignored once the menu is closed.
    if (!std::isfinite(dy)) return redraw;
    const double before = scroll();
    scroll_by(dy);
    if (scroll() == before) return redraw;
    update_hover();
    return true;
}

bool PageSidebar::on_right_press(Point p, std::optional<Rect> bounds) {
    m_pointer = p;
    // Ignored during a drag; otherwise an open menu closes first, and a press off every row
    // reports only whether that closing needs a redraw.
    if (m_drag) return false;
    const bool was_open = m_menu.is_open();
    m_menu.close();
    const auto row = row_at(p);
    if (!row) return was_open;
    m_press.reset();
    const Rect rail_and_menu{m_rail.x0, m_rail.y0, m_rail.x1 + ContextMenu::kMaxWidth, m_rail.y1};
    open_menu(*row, p, bounds.value_or(rail_and_menu));
    return true;
}

void PageSidebar::open_menu(std::size_t page, Point p, const Rect& bounds) {
    m_menu.push({kMenuDuplicate, "Duplicate page", false});
    // The last page cannot go: a review keeps at least one page.
    if (m_count > 1) m_menu.push({kMenuDelete, "Delete page", true});
    if (page > 0) m_menu.push({kMenuMoveUp, "Move page up", false});
    if (page + 1 < m_count) m_menu.push({kMenuMoveDown, "Move page down", false});
    m_menu.open_at_clamped(p, bounds);
    m_menu_page = page;
    // Recorded so begin_frame can close the menu when pages are added or removed while it is open.
    m_menu_count = m_count;
}

bool PageSidebar::perform_menu_action(std::string_view id, AccessAction action) {
    const ContextMenuOutcome outcome = m_menu.perform_semantic_action(id, action);
    if (outcome.kind != ContextMenuOutcome::Kind::Chosen) return false;
    choose_menu_item(outcome.id);
    return true;
}

void PageSidebar::choose_menu_item(const std::string& id) {
    const std::size_t f = m_menu_page;
    if (id == kMenuDuplicate) {
        m_outcomes.push_back(RailOutcome::duplicate_page(f));
    } else if (id == kMenuDelete) {
        m_outcomes.push_back(RailOutcome::delete_page(f));
    } else if (id == kMenuMoveUp) {
        // Gap f + 1 would change nothing, so moving down targets f + 2: page 1 of five gives t = 3
        // and lands at 2. open_menu offers these items only when the neighbouring page exists, so
        // f − 1 cannot wrap.
        m_outcomes.push_back(RailOutcome::move_page(f, f - 1));
    } else if (id == kMenuMoveDown) {
        m_outcomes.push_back(RailOutcome::move_page(f, f + 2));
    }
}

bool PageSidebar::on_escape() {
    const bool had_menu = m_menu.is_open();
    const bool busy = m_drag || m_press || m_scroll_grab;
    m_menu.close();
    m_drag.reset();
    m_press.reset();
    m_scroll_grab.reset();
    if (busy) update_hover();
    // Reports whether Escape cancelled anything, so it redraws only then.
    return had_menu || busy;
}

double PageSidebar::auto_scroll_velocity() const {
    if (!m_drag || m_area.is_empty()) return 0;
    // The zone shrinks to half the area's height so the top and bottom zones never overlap.
    const double zone = std::min(kAutoScrollZone, m_area.height() / 2);
    const double y = m_drag->pointer.y;
    const double into_top = m_area.y0 + zone - y;
    const double into_bottom = y - (m_area.y1 - zone);
    // Speed grows with depth into the zone and caps at the edge: 24 into a 32 zone gives 720 ×
    // 0.75 = 540 per second. Each side scrolls only while the list can still move that way.
    if (into_top > 0 && scroll() > 0) return -kAutoScrollSpeed * std::min(into_top / zone, 1.0);
    if (into_bottom > 0 && scroll() < max_scroll()) return kAutoScrollSpeed * std::min(into_bottom / zone, 1.0);
    return 0;
}

bool PageSidebar::needs_frame() const { return auto_scroll_velocity() != 0; }

bool PageSidebar::tick(Instant now) {
    const double velocity = auto_scroll_velocity();
    if (velocity == 0) {
        // Leaving the zone clears the clock, so re-entering does not scroll for the time spent
        // outside.
        if (m_drag) m_drag->last_tick.reset();
        return false;
    }
    // The first tick in a zone only starts the clock.
    const auto last = std::exchange(m_drag->last_tick, now);
    if (!last) return false;
    // A stalled frame scrolls at most 720 × 0.05 = 36 pixels, and a clock going backwards scrolls
    // nothing.
    const auto step = std::clamp<Instant::duration>(now - *last, Instant::duration::zero(), kMaxTickStep);
    const double before = scroll();
    scroll_by(velocity * std::chrono::duration<double>(step).count());
    return scroll() != before;
}

std::vector<RailOutcome> PageSidebar::take_outcomes() { return std::exchange(m_outcomes, {}); }

void PageSidebar::draw_scrollbar(Scene& scene, const Theme& theme) const { m_viewport.draw_scrollbars(scene, theme); }

void PageSidebar::draw_add_button(Scene& scene, TextRenderer& text, const Theme& theme, Point pointer) const {
    if (!m_add_button) return;
    chrome::shell::panel_border(scene, theme, m_footer, chrome::shell::Side::Top);
    // Hover comes from the pointer passed in, not the stored one, and is off during a drag; the
    // pressed look needs a press that began on the button.
    const bool on = m_add_button->contains(pointer) && !m_drag;
    const bool pressed = on && m_press && m_press->target == Target::AddButton;
    Button::paint(scene, text, theme, *m_add_button, m_add_label, ButtonState{on, pressed, false, true},
                  theme.text_small);
}

void PageSidebar::draw_menu(Scene& scene, TextRenderer& text, const Theme& theme) const {
    m_menu.draw(scene, text, theme);
}

}  // namespace kesa_ui
