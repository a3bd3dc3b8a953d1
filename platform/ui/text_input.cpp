/*
 * Implements a single-line field that edits a UTF-8 string through two byte offsets, the cursor
 * and the anchor. Keys, input-method commits and preedits and pointer events become edits and
 * moves through text_break. measure records "stops", the x of each character boundary of the
 * displayed text (the text with the preedit at the cursor, or its bullets when masked). Pointer
 * hit testing, caret placement, scrolling and draw all read those stops, so per frame the order is
 * apply_layout_external, measure, then draw. Buffers that can hold typed text are overwritten with
 * wipe_string before they are reused or emptied.
 */
#include "platform/ui/text_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include <string.h>

#include <unicode/utf8.h>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"

namespace kesa_ui {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kBullet = "\xE2\x80\xA2";

// Growing to the capacity lets explicit_bzero overwrite every allocated byte, including bytes left
// past the size by earlier, longer contents; clear then keeps the zeroed buffer.
void wipe_string(std::string& text) {
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// Text fit for a single-line field: ill-formed UTF-8 becomes U+FFFD, line
// breaks and tabs become spaces and other control characters are dropped.
std::string field_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each ill-formed sequence becomes one 3-byte U+FFFD; code points from 0x20 up, except 0x7f,
    // are copied byte for byte. "a\tb\x01" becomes "a b".
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) {
            out += kReplacement;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out += ' ';
        } else if (c >= 0x20 && c != 0x7f) {
            out.append(text.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The byte offset of the `chars`-th code point of valid UTF-8 `text`.
std::size_t byte_offset_of_char(std::string_view text, int chars) {
    std::size_t at = 0;
    for (int n = 0; n < chars && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && is_continuation_byte(text[at])) ++at;
    }
    return at;
}

bool is_key(const Key& key, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), key.key) != names.end();
}

}  // namespace

void TextInput::wipe() {
    wipe_string(m_text);
    wipe_string(m_preedit);
    wipe_string(m_stops_text);
    wipe_string(m_shown_text);
    m_stops.clear();
    m_cursor = m_anchor = m_preedit_cursor = 0;
    m_scroll_x = 0;
    m_dragging = false;
}

void TextInput::set_text(std::string_view text) {
    // m_dirty is left as it is; the stops are refreshed at the next measure because the displayed
    // text differs.
    m_text = field_text(text);
    m_cursor = m_anchor = m_text.size();
    m_preedit.clear();
    m_preedit_cursor = 0;
    m_dragging = false;
}

bool TextInput::insert_text(std::string_view text) {
    const std::string clean = field_text(text);
    // An empty insertion still changes the text when it replaces a non-empty selection.
    if (clean.empty() && selection().is_empty()) return false;
    replace_selection(clean);
    return true;
}

void TextInput::replace_selection(std::string_view text) {
    const ByteRange range = selection();
    // With "hello", selection {1, 4} and "XY", the text becomes "hXYo" and the cursor lands at 3,
    // after the insertion.
    m_text.replace(range.start, range.end - range.start, text);
    m_cursor = m_anchor = range.start + text.size();
    m_dirty = true;
}

ByteRange TextInput::selection() const {
    // The anchor may lie on either side of the cursor.
    return {std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor)};
}

std::string_view TextInput::selected_text() const {
    const ByteRange range = selection();
    return std::string_view(m_text).substr(range.start, range.end - range.start);
}

void TextInput::select_all() {
    m_anchor = 0;
    m_cursor = m_text.size();
}

void TextInput::set_cursor(std::size_t offset, bool extend) {
    offset = std::min(offset, m_text.size());
    while (offset > 0 && offset < m_text.size() && is_continuation_byte(m_text[offset])) --offset;
    m_cursor = offset;
    if (!extend) m_anchor = offset;
}

TextInputOutcome TextInput::handle_event(const Event& event) {
    if (const auto* key = std::get_if<Key>(&event)) return handle_key(*key);
    if (const auto* commit = std::get_if<TextCommit>(&event)) {
        // A commit ends the composition it replaces.
        m_preedit.clear();
        m_preedit_cursor = 0;
        return insert_text(commit->text) ? TextInputOutcome::Changed : TextInputOutcome::Consumed;
    }
    if (const auto* preedit = std::get_if<Preedit>(&event)) {
        m_preedit = field_text(preedit->text);
        // The preedit cursor counts code points, negative counts as 0; it becomes a byte offset
        // into the cleaned preedit.
        m_preedit_cursor = byte_offset_of_char(m_preedit, std::max(preedit->cursor, 0));
        return TextInputOutcome::Consumed;
    }
    if (const auto* press = std::get_if<PointerPress>(&event)) return handle_press(*press);
    if (const auto* move = std::get_if<PointerMove>(&event)) {
        // Moves matter only during a drag begun by a primary press in the box.
        if (!m_dragging) return TextInputOutcome::Ignored;
        set_cursor(offset_at_x(move->pos.x), true);
        return TextInputOutcome::Consumed;
    }
    // A release with no drag under way falls through to Ignored.
    if (std::holds_alternative<PointerRelease>(event) && m_dragging) {
        m_dragging = false;
        return TextInputOutcome::Consumed;
    }
    return TextInputOutcome::Ignored;
}

TextInputOutcome TextInput::handle_key(const Key& key) {
    const bool shift = key.modifiers & kModShift;
    const bool ctrl = key.modifiers & kModCtrl;
    const bool other = key.modifiers & (kModAlt | kModSuper);
    // Return and Escape are tested before the modifier check, so they act with any modifiers held.
    if (is_key(key, {"Return", "KP_Enter", "ISO_Enter"})) return TextInputOutcome::Submitted;
    if (is_key(key, {"Escape"})) return TextInputOutcome::Cancelled;
    if (other) return TextInputOutcome::Ignored;
    if (is_key(key, {"BackSpace"})) return delete_towards(false, ctrl);
    if (is_key(key, {"Delete", "KP_Delete"})) return delete_towards(true, ctrl);
    if (is_key(key, {"Left", "KP_Left"})) {
        move_cursor(false, ctrl, shift);
    } else if (is_key(key, {"Right", "KP_Right"})) {
        move_cursor(true, ctrl, shift);
    } else if (is_key(key, {"Home", "KP_Home"})) {
        set_cursor(0, shift);
    } else if (is_key(key, {"End", "KP_End"})) {
        set_cursor(m_text.size(), shift);
    } else if (ctrl && is_key(key, {"a", "A"})) {
        select_all();
    } else if (!ctrl && !key.text.empty()) {
        return insert_text(key.text) ? TextInputOutcome::Changed : TextInputOutcome::Consumed;
    } else {
        return TextInputOutcome::Ignored;
    }
    return TextInputOutcome::Consumed;
}

// The next stop of a move or deletion; a masked field is one word.
std::size_t TextInput::step_from_cursor(bool forward, bool by_word) const {
    // Masked text is stepped over in one piece, so word steps reveal no word lengths.
    if (by_word && m_masked) return forward ? m_text.size() : 0;
    return forward ? (by_word ? text_break::next_word_end(m_text, m_cursor)
                              : text_break::next_character(m_text, m_cursor))
                   : (by_word ? text_break::previous_word_start(m_text, m_cursor)
                              : text_break::previous_character(m_text, m_cursor));
}

TextInputOutcome TextInput::delete_towards(bool forward, bool by_word) {
    // A selection is deleted whole, whatever the direction or Ctrl.
    if (!selection().is_empty()) {
        replace_selection({});
        return TextInputOutcome::Changed;
    }
    const std::size_t target = step_from_cursor(forward, by_word);
    // At an end with nothing to delete (Backspace at 0), nothing changes.
    if (target == m_cursor) return TextInputOutcome::Consumed;
    // Setting the anchor makes the step a selection to delete: "abc" with the cursor at 3 and
    // Backspace gives target 2, deletes {2, 3} and leaves "ab" with the cursor at 2.
    m_anchor = target;
    replace_selection({});
    return TextInputOutcome::Changed;
}

void TextInput::move_cursor(bool forward, bool by_word, bool extend) {
    const ByteRange range = selection();
    // Ctrl moves do not collapse the selection: they step from the cursor.
    if (!extend && !by_word && !range.is_empty()) {
        // An arrow without Shift collapses the selection to the side it points to.
        set_cursor(forward ? range.end : range.start);
        return;
    }
    set_cursor(step_from_cursor(forward, by_word), extend);
}

TextInputOutcome TextInput::handle_press(const PointerPress& press) {
    // Any other press also ends a drag under way.
    if (!m_box.contains(press.pos) || press.button != 1) {
        m_dragging = false;
        return TextInputOutcome::Ignored;
    }
    m_focused = true;
    const std::size_t offset = offset_at_x(press.pos.x);
    // A masked field selects everything on a double click, as its word-wise moves do.
    if (press.click_count == 2 && m_masked) {
        select_all();
    } else if (press.click_count == 2) {
        const ByteRange word = text_selection::word_boundaries(m_text, offset);
        m_anchor = word.start;
        // Cursor at the word's end, so Shift moves extend from there.
        m_cursor = word.end;
    } else if (press.click_count >= 3) {
        select_all();
    } else {
        set_cursor(offset);
        m_dragging = true;
    }
    return TextInputOutcome::Consumed;
}

void TextInput::apply_layout_external(const Rect& box, double text_size) {
    m_box = box;
    // A non-positive text size keeps the previous one.
    if (text_size > 0) m_text_size = text_size;
}

// The displayed text holds the preedit at the cursor; display offsets past
// it map back to the text by its length, offsets inside it to the cursor.
std::string TextInput::display_text() const {
    if (m_preedit.empty()) return m_text;
    std::string display = m_text;
    // The cursor lies on a code point boundary, so the insertion splits no code point.
    display.insert(m_cursor, m_preedit);
    return display;
}

std::size_t TextInput::offset_at_x(double screen_x) const {
    // Before any measure there are no stops, so the cursor stays.
    if (m_stops.empty()) return m_cursor;
    // Converts to the text's own x by removing the box origin and adding the scroll.
    const double x = screen_x - m_box.x0 + m_scroll_x;
    const Stop* best = &m_stops.front();
    for (const Stop& stop : m_stops)
        if (std::abs(stop.x - x) < std::abs(best->x - x)) best = &stop;
    const std::size_t display = best->offset;
    // Maps a display offset back to the text: with "ab", the cursor at 1 and preedit "xyz" the
    // display is "axyzb", so display 5 gives 2 and display 2, inside the preedit, gives 1.
    if (display <= m_cursor) return display;
    if (display < m_cursor + m_preedit.size()) return m_cursor;
    return display - m_preedit.size();
}

double TextInput::stop_x(std::size_t display_offset) const {
    // The last stop at or before the offset.
    auto it = std::upper_bound(m_stops.begin(), m_stops.end(), display_offset,
                               [](std::size_t at, const Stop& stop) { return at < stop.offset; });
    return it == m_stops.begin() ? 0.0 : std::prev(it)->x;
}

void TextInput::refresh_stops(TextRenderer& text) {
    const std::string display = display_text();
    // The renderer's text scale changes every width, so it is part of the key.
    const double size = m_text_size * text.text_scale();
    // The stops are kept while the displayed text and scaled size are unchanged; set_masked clears
    // the stops to force a rebuild.
    if (display == m_stops_text && size == m_stops_size && !m_stops.empty()) return;
    const TextStyle style(m_text_size);
    m_stops.clear();
    const std::vector<std::size_t> breaks = text_break::character_break_offsets(display);
    if (m_masked) {
        // One bullet per character; stops keep the displayed text's offsets.
        wipe_string(m_shown_text);
        // One bullet per cluster: n + 1 breaks give n bullets. For "aé" the breaks 0, 1, 3 become
        // stops at bytes 0, 3 and 6 of the bullets, keyed 0, 1 and 3.
        for (std::size_t i = 1; i < breaks.size(); ++i) m_shown_text += kBullet;
        for (std::size_t i = 0; i < breaks.size(); ++i)
            m_stops.push_back({breaks[i], text.index_to_x(m_shown_text, style, i * kBullet.size())});
    } else {
        m_shown_text = display;
        for (std::size_t offset : breaks) m_stops.push_back({offset, text.index_to_x(display, style, offset)});
    }
    // The old key, a copy of typed text, is overwritten before the new one is stored.
    wipe_string(m_stops_text);
    m_stops_text = display;
    m_stops_size = size;
    // The height of "M" in this style gives the line, caret and selection height.
    m_line_height = text.measure_styled("M", style).height;
}

std::size_t TextInput::caret_display_offset() const {
    // While composing, the caret sits at the preedit's own cursor.
    return m_preedit.empty() ? m_cursor : m_cursor + m_preedit_cursor;
}

void TextInput::scroll_to_caret() {
    const double caret = stop_x(caret_display_offset());
    const double width = m_box.width();
    // Scrolls right when the caret would pass the right edge less its width: width 100, caret 150
    // and scroll 0 give 51.5; scrolls left when the caret is left of the view.
    if (caret - m_scroll_x > width - kCaretWidth) m_scroll_x = caret - width + kCaretWidth;
    if (caret < m_scroll_x) m_scroll_x = caret;
    const double content = m_stops.empty() ? 0.0 : m_stops.back().x;
    // Keeps the view from running past the text's end once it shrinks; the max with 0 keeps the
    // bounds ordered for clamp.
    m_scroll_x = std::clamp(m_scroll_x, 0.0, std::max(content + kCaretWidth - width, 0.0));
}

Rect TextInput::cursor_rect() const {
    const double x = m_box.x0 - m_scroll_x + stop_x(caret_display_offset());
    // The line is centred vertically in the box.
    const double y = m_box.centre().y - m_line_height / 2;
    return {x, y, x + kCaretWidth, y + m_line_height};
}

void TextInput::measure(TextRenderer& text) {
    refresh_stops(text);
    scroll_to_caret();
}

void TextInput::draw(Scene& scene, TextRenderer& text, const Theme& theme) const {
    const Colors& c = theme.colors;
    const TextStyle style(m_text_size);
    const double left = m_box.x0 - m_scroll_x;
    const double top = m_box.centre().y - m_line_height / 2;
    const double bottom = top + m_line_height;
    // The clip is the box widened by 1, so a caret at its edge stays visible.
    scene.push_clip(m_box.inset(-1));

    const ByteRange range = selection();
    // The selection is skipped while composing: the stops then count the preedit's bytes, which
    // the selection's text offsets do not.
    if (!range.is_empty() && m_preedit.empty())
        scene.fill_rect({left + stop_x(range.start), top, left + stop_x(range.end), bottom},
                        m_focused ? c.accent_soft : c.surface_pressed);
    // The text and preedit were empty at the last measure; the placeholder sits at the box's
    // start, unscrolled.
    if (m_stops_text.empty() && !m_placeholder.empty())
        text.draw_text_styled(scene, m_placeholder, {m_box.x0, top}, c.text_muted, style);
    text.draw_text_styled(scene, m_shown_text, {left, top}, c.text_primary, style);
    if (!m_preedit.empty()) {
        // The preedit spans display offsets cursor to cursor + its size; it is underlined 1 pixel
        // high at the line's bottom.
        const double x0 = left + stop_x(m_cursor);
        const double x1 = left + stop_x(m_cursor + m_preedit.size());
        scene.fill_rect({x0, bottom - 1, x1, bottom}, c.text_primary);
    }
    if (m_focused) scene.fill_rect(cursor_rect(), c.text_primary);
    scene.pop_clip();
}

}  // namespace kesa_ui
