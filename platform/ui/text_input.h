#pragma once
// A single-line editable text field. The caller routes keys, input-method
// events and pointer events to it, places it with apply_layout_external and
// draws it; the field keeps its text valid UTF-8 and its cursor and
// selection on character boundaries.
//
// Keys handled (anything else is Ignored, so the caller may use it):
//   printable text (Key::text) and TextCommit → insert, replacing the selection
//   Preedit         → shown underlined at the cursor, not part of text()
//   BackSpace / Delete → delete the selection, else one character (Ctrl: one word)
//   Left / Right    → one character (Ctrl: one word); Shift extends the selection
//   Home / End      → to the start / end; Shift extends the selection
//   Ctrl+A          → select all
//   Return / KP_Enter → Submitted;  Escape → Cancelled
// Keys with Ctrl, Alt or Super other than those above are Ignored, which
// leaves clipboard shortcuts to the caller: a paste inserts with insert_text.
// A primary press inside the box focuses the field and places the cursor (a
// double click selects a word, a triple click everything) and a drag
// selects; they use the glyph positions recorded by the last draw. Presses
// outside the box are Ignored.
// Focus is the caller's routing decision: the field handles what it is given
// and the flag only decides whether the caret is drawn.
// Thread: UI thread only.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/event.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_break.h"

namespace kesa_ui {

class Scene;
class TextRenderer;
struct Theme;

enum class TextInputOutcome {
    Ignored,    // not for the field
    Consumed,   // handled; the text did not change (motion, selection, preedit)
    Changed,    // the text changed
    Submitted,  // Return
    Cancelled,  // Escape
};

class TextInput {
public:
    static constexpr double kCaretWidth = 1.5;

    // Replaces the text (ill-formed UTF-8 becomes U+FFFD), puts the cursor at
    // its end and clears the selection and preedit. Does not mark the field dirty.
    void set_text(std::string_view text);
    const std::string& text() const { return m_text; }
    // Inserts `text` at the cursor, replacing the selection; marks the field
    // dirty when it changes the text. For input and for clipboard pastes.
    // Returns whether the text changed.
    bool insert_text(std::string_view text);

    // The cursor's byte offset; the selection is between it and the anchor.
    std::size_t cursor() const { return m_cursor; }
    ByteRange selection() const;
    std::string_view selected_text() const;
    void select_all();
    // Moves the cursor to `offset` (snapped back to a character boundary);
    // with `extend` the anchor stays, else the selection collapses.
    void set_cursor(std::size_t offset, bool extend = false);

    // The input method's composition, shown at the cursor until committed.
    const std::string& preedit() const { return m_preedit; }

    void set_focused(bool focused) { m_focused = focused; }
    bool focused() const { return m_focused; }

    // Text drawn in the muted colour while the field and its preedit are empty.
    void set_placeholder(std::string placeholder) { m_placeholder = std::move(placeholder); }

    // A masked field (a password) shows a bullet for each character, and
    // treats its text as one word: word-wise moves and double clicks reach
    // its ends, so they tell nothing of what was typed.
    void set_masked(bool masked) {
        m_masked = masked;
        m_stops.clear();
    }
    bool masked() const { return m_masked; }
    // Empties the field, overwriting every byte its text, preedit and the
    // glyph positions of the last draw held first.
    void wipe();

    TextInputOutcome handle_event(const Event& event);
    // True once after the text changed through editing (not set_text).
    bool take_dirty() { return std::exchange(m_dirty, false); }

    // Where the field draws: its text box (the caller draws any frame around
    // it) and the text size.
    void apply_layout_external(const Rect& box, double text_size);
    const Rect& box() const { return m_box; }
    double text_size() const { return m_text_size; }

    // Measures the displayed text's glyph positions and scrolls horizontally
    // to keep the caret in view; pointer events and cursor_rect use what it
    // recorded. Call once a frame after apply_layout_external, before draw.
    void measure(TextRenderer& text);
    // Draws the text, the selection, the preedit (underlined) and, while
    // focused, the caret, as the last measure placed them.
    void draw(Scene& scene, TextRenderer& text, const Theme& theme) const;
    // The caret's rectangle as last measured, for the input method's candidates.
    Rect cursor_rect() const;

private:
    struct Stop {
        std::size_t offset;  // byte offset into the displayed text
        double x;            // its x from the text's start
    };
    TextInputOutcome handle_key(const Key& key);
    TextInputOutcome handle_press(const PointerPress& press);
    TextInputOutcome delete_towards(bool forward, bool by_word);
    std::size_t step_from_cursor(bool forward, bool by_word) const;
    void move_cursor(bool forward, bool by_word, bool extend);
    void replace_selection(std::string_view text);
    std::string display_text() const;
    std::size_t offset_at_x(double screen_x) const;
    double stop_x(std::size_t display_offset) const;
    std::size_t caret_display_offset() const;
    void refresh_stops(TextRenderer& text);
    void scroll_to_caret();

    std::string m_text;
    std::size_t m_cursor = 0;
    std::size_t m_anchor = 0;
    std::string m_preedit;
    std::size_t m_preedit_cursor = 0;  // byte offset within the preedit
    std::string m_placeholder;
    bool m_masked = false;
    bool m_focused = false;
    bool m_dirty = false;
    bool m_dragging = false;

    Rect m_box;
    double m_text_size = 14;
    // Glyph positions of the displayed text as of the last measure.
    std::vector<Stop> m_stops;
    std::string m_stops_text;
    std::string m_shown_text;  // what is drawn: the displayed text, or its bullets
    double m_stops_size = 0;  // text size × the renderer's text scale
    double m_line_height = 0;
    double m_scroll_x = 0;
};

}  // namespace kesa_ui
