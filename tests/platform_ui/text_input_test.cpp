/*
 * Tests TextInput, a single-line editable field. handle_event takes key, input-method, pointer and
 * wheel events and returns an Outcome: the text changed, the event was used without a change, the
 * text was submitted or cancelled, or the event is left to the caller. Text, cursor and selection
 * are byte offsets that stay on character boundaries, and stored text is kept valid UTF-8.
 * take_dirty reports each edit once. Pointer events need a laid-out, drawn field, which the
 * DrawnInput fixture provides.
 */
#include "platform/ui/text_input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/theme.h"
#include "tests/platform_ui/canvas.h"

namespace kesa_ui {
namespace {

using Outcome = TextInputOutcome;

// Only one-character names without Ctrl carry text. So "Left" or Ctrl+v arrive with empty text and
// act as commands, not typing.
Event key(std::string name, std::uint32_t modifiers = kModNone) {
    // Printable keys type their own name, as the host sends them without Ctrl.
    std::string text = name.size() == 1 && !(modifiers & kModCtrl) ? name : "";
    return Key{std::move(name), std::move(text), modifiers, false};
}
// The text doubles as the key name, which allows multibyte strings to be typed too.
Event typed(std::string text) { return Key{text, text, kModNone, false}; }

struct EditCase {
    const char* name;
    std::string initial;  // the cursor starts at its end
    std::vector<Event> events;
    std::string text;
    std::size_t cursor;
    // With no selection this is an empty range at the cursor, such as {3, 3}.
    ByteRange selection;
    Outcome last;
};

TEST(TextInput, EditsTextAndMovesTheCursor) {
    // Worked examples from the cases below. Ctrl+Left from 17 in "hello brave world" lands at 12,
    // then at 6. Two Shift+Lefts from 4 in "abcd" give cursor 2 and selection {2, 4}, because the
    // anchor stays put. "a日本" puts the cursor at 7 = 1 + 3 + 3. A committed "a\nb\tc\x01" turns \n
    // and \t into spaces and drops \x01, giving "a b c". Backspace at the start reports Consumed,
    // not Changed. Ctrl+v is Ignored so the caller can paste through insert_text.
    const EditCase cases[] = {
        {"type at the end", "ab", {typed("c")}, "abc", 3, {3, 3}, Outcome::Changed},
        {"type in the middle", "ac", {key("Left"), typed("b")}, "abc", 2, {2, 2}, Outcome::Changed},
        {"backspace removes a whole two-byte letter", "café", {key("BackSpace")},
         "caf", 3, {3, 3}, Outcome::Changed},
        {"delete forward a three-byte ideograph", "日本", {key("Home"), key("Delete")},
         "本", 0, {0, 0}, Outcome::Changed},
        {"backspace at the start changes nothing", "ab", {key("Home"), key("BackSpace")},
         "ab", 0, {0, 0}, Outcome::Consumed},
        {"left over a combining accent", "xe\xCC\x81", {key("Left")},
         "xe\xCC\x81", 1, {1, 1}, Outcome::Consumed},
        {"ctrl+left to the word start", "hello brave world", {key("Left", kModCtrl)},
         "hello brave world", 12, {12, 12}, Outcome::Consumed},
        {"ctrl+left twice", "hello brave world", {key("Left", kModCtrl), key("Left", kModCtrl)},
         "hello brave world", 6, {6, 6}, Outcome::Consumed},
        {"ctrl+right to the word end", "hello brave world", {key("Home"), key("Right", kModCtrl)},
         "hello brave world", 5, {5, 5}, Outcome::Consumed},
        {"ctrl+backspace deletes a word", "hello brave world", {key("BackSpace", kModCtrl)},
         "hello brave ", 12, {12, 12}, Outcome::Changed},
        {"ctrl+delete deletes to the word end", "hello, world", {key("Home"), key("Delete", kModCtrl)},
         ", world", 0, {0, 0}, Outcome::Changed},
        {"shift+left extends a selection", "abcd", {key("Left", kModShift), key("Left", kModShift)},
         "abcd", 2, {2, 4}, Outcome::Consumed},
        {"shift+ctrl+left selects a word", "one two", {key("Left", kModShift | kModCtrl)},
         "one two", 4, {4, 7}, Outcome::Consumed},
        {"shift+home then typing replaces", "abc", {key("Home", kModShift), typed("z")},
         "z", 1, {1, 1}, Outcome::Changed},
        {"ctrl+a then backspace clears", "abc", {key("a", kModCtrl), key("BackSpace")},
         "", 0, {0, 0}, Outcome::Changed},
        {"left collapses a selection to its start", "abcd", {key("a", kModCtrl), key("Left")},
         "abcd", 0, {0, 0}, Outcome::Consumed},
        {"right collapses a selection to its end", "abcd",
         {key("Home"), key("Right", kModShift), key("Right")},
         "abcd", 1, {1, 1}, Outcome::Consumed},
        {"input method commit inserts", "a", {TextCommit{"日本"}},
         "a日本", 7, {7, 7}, Outcome::Changed},
        {"preedit stays out of the text", "a", {Preedit{"にほん", 2}},
         "a", 1, {1, 1}, Outcome::Consumed},
        {"commit after preedit", "a", {Preedit{"にほん", 3}, TextCommit{"日本"}},
         "a日本", 7, {7, 7}, Outcome::Changed},
        {"committed line breaks become spaces", "", {TextCommit{"a\nb\tc\x01"}},
         "a b c", 5, {5, 5}, Outcome::Changed},
        {"enter submits", "abc", {key("Return")}, "abc", 3, {3, 3}, Outcome::Submitted},
        {"keypad enter submits", "abc", {key("KP_Enter")}, "abc", 3, {3, 3}, Outcome::Submitted},
        {"escape cancels", "abc", {key("Escape")}, "abc", 3, {3, 3}, Outcome::Cancelled},
        {"paste shortcut is left to the caller", "abc", {key("v", kModCtrl)},
         "abc", 3, {3, 3}, Outcome::Ignored},
        {"alt+letter is left to the caller", "abc", {Key{"f", "f", kModAlt, false}},
         "abc", 3, {3, 3}, Outcome::Ignored},
        {"up is not for a single line", "abc", {key("Up")}, "abc", 3, {3, 3}, Outcome::Ignored},
        {"wheel is not for the field", "abc", {Wheel{0, 1, WheelUnit::Line}},
         "abc", 3, {3, 3}, Outcome::Ignored},
    };
    for (const EditCase& c : cases) {
        TextInput input;
        input.set_text(c.initial);
        // Only the final event's outcome is kept, so earlier steps such as Home are not checked.
        Outcome last = Outcome::Ignored;
        for (const Event& event : c.events) last = input.handle_event(event);
        EXPECT_EQ(input.text(), c.text) << c.name;
        EXPECT_EQ(input.cursor(), c.cursor) << c.name;
        EXPECT_EQ(input.selection(), c.selection) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

TEST(TextInput, TakeDirtyReportsEachEditOnce) {
    TextInput input;
    input.set_text("query");
    EXPECT_FALSE(input.take_dirty());  // setting the text is not an edit
    input.handle_event(key("Left"));
    // Moving the cursor is not an edit.
    EXPECT_FALSE(input.take_dirty());
    input.handle_event(typed("x"));
    EXPECT_TRUE(input.take_dirty());
    // take_dirty clears the flag, so a second call returns false.
    EXPECT_FALSE(input.take_dirty());
    input.handle_event(Preedit{"か", 1});
    // Preedit text is not an edit.
    EXPECT_FALSE(input.take_dirty());
    input.insert_text("pasted");
    // Unlike set_text, insert_text counts as an edit.
    EXPECT_TRUE(input.take_dirty());
}

TEST(TextInput, KeepsTextValidUtf8) {
    TextInput input;
    input.set_text("ab\xff\xfe" "c\xe6\x97");  // stray bytes and a truncated sequence
    // Each stray byte becomes one U+FFFD (EF BF BD), and the truncated sequence E6 97 becomes one
    // as well.
    EXPECT_EQ(input.text(), "ab\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD");
    input.set_cursor(4);  // inside the first replacement character
    // Offset 4 is inside the replacement character at bytes 2 to 4, so the cursor snaps back to 2.
    EXPECT_EQ(input.cursor(), 2u);
    input.handle_event(key("Right", kModShift));
    // One Shift+Right from 2 selects exactly that whole replacement character.
    EXPECT_EQ(input.selected_text(), "\xEF\xBF\xBD");
}

// A field laid out in a 200 × 30 box and drawn once, so pointer events have positions.
class DrawnInput : public ::testing::Test {
protected:
    // The field is measured before every draw so that its layout matches the current text.
    void draw() {
        Scene scene(canvas.cr());
        input.measure(text);
        input.draw(scene, text, theme);
    }
    // Text, box, font size 14 and focus are set before the first draw, so later pointer events map
    // through that layout.
    void lay_out_and_draw(std::string_view content) {
        input.set_text(content);
        input.apply_layout_external(kBox, 14);
        input.set_focused(true);
        draw();
    }

    // A 200 × 30 box at (10, 10) inside a 240 × 60 canvas, so a press at x 300 falls outside it.
    static constexpr Rect kBox{10, 10, 210, 40};
    const Theme theme = Theme::light();
    TextRenderer text;
    testing::Canvas canvas{240, 60};
    TextInput input;
};

TEST_F(DrawnInput, PressPlacesTheCursorAndDragSelects) {
    lay_out_and_draw("hello world");
    // A press just inside the left edge puts the cursor at 0.
    EXPECT_EQ(input.handle_event(PointerPress{{kBox.x0 + 1, 25}, 1, 1}), Outcome::Consumed);
    EXPECT_EQ(input.cursor(), 0u);
    input.handle_event(PointerMove{{kBox.x1 - 1, 25}});
    EXPECT_EQ(input.handle_event(PointerRelease{{kBox.x1 - 1, 25}, 1}), Outcome::Consumed);
    // Dragging to the right edge and releasing selects all 11 bytes.
    EXPECT_EQ(input.selection(), (ByteRange{0, 11}));
    // After the release, moves no longer select.
    EXPECT_EQ(input.handle_event(PointerMove{{kBox.x0 + 1, 25}}), Outcome::Ignored);

    // The x of a character boundary lands there.
    const double x5 = kBox.x0 + text.index_to_x("hello world", TextStyle(14), 5);
    // Half a pixel right of the boundary at index 5 still resolves to 5.
    input.handle_event(PointerPress{{x5 + 0.5, 25}, 1, 1});
    EXPECT_EQ(input.cursor(), 5u);
    // Sending 2 instead of 1 as the last field selects the word under the point: x5 + 10 lies in
    // "world", so the selection is {6, 11}.
    input.handle_event(PointerPress{{x5 + 10, 25}, 1, 2});
    EXPECT_EQ(input.selection(), (ByteRange{6, 11}));
    // A press outside the box is Ignored.
    EXPECT_EQ(input.handle_event(PointerPress{{300, 25}, 1, 1}), Outcome::Ignored);
}

TEST_F(DrawnInput, CaretStaysVisibleInLongTextAndFollowsThePreedit) {
    // 200 "w" characters are far wider than the 200-pixel box, so the caret at the end must be
    // kept inside the box.
    lay_out_and_draw(std::string(200, 'w'));
    Rect caret = input.cursor_rect();
    EXPECT_GE(caret.x0, kBox.x0);
    EXPECT_LE(caret.x1, kBox.x1 + 0.01);
    // The caret is drawn where cursor_rect says.
    EXPECT_TRUE(canvas.painted(int(caret.x0), int(caret.centre().y)));

    input.handle_event(key("Home"));
    draw();
    // Home brings the caret back to the box's left edge.
    EXPECT_NEAR(input.cursor_rect().x0, kBox.x0, 0.01);

    input.handle_event(Preedit{"にほん", 3});
    draw();
    // The caret sits after the three preedit characters, well right of the box's start. Clearing
    // the preedit returns it.
    EXPECT_GT(input.cursor_rect().x0, kBox.x0 + 10);
    input.handle_event(Preedit{"", 0});
    draw();
    EXPECT_NEAR(input.cursor_rect().x0, kBox.x0, 0.01);
}

// A password field: a bullet per character however many bytes it has, the
// caret after the bullets, word moves and double clicks that reveal no word
// boundaries, and a wipe that leaves nothing.
TEST_F(DrawnInput, AMaskedFieldShowsBulletsAndKeepsItsWordsToItself) {
    input.set_masked(true);
    // "hôtel one" is 9 characters in 10 bytes because ô takes two. That makes 9 bullets, each a
    // 3-byte U+2022.
    lay_out_and_draw("h\xC3\xB4tel one");
    const std::string bullets = [] {
        std::string b;
        for (int i = 0; i < 9; ++i) b += "\xE2\x80\xA2";
        return b;
    }();
    // The caret is measured against the bullet string, not the real text, while text() still
    // returns the real bytes.
    EXPECT_NEAR(input.cursor_rect().x0, kBox.x0 + text.index_to_x(bullets, TextStyle(14), bullets.size()), 0.01);
    EXPECT_EQ(input.text(), "h\xC3\xB4tel one");

    // Ctrl+Left from the end reaches 0 despite the space, so the whole masked text is treated as
    // one word.
    input.handle_event(key("Left", kModCtrl));
    EXPECT_EQ(input.cursor(), 0u) << "one word: Ctrl+Left goes to the start";
    input.handle_event(key("Right", kModCtrl));
    EXPECT_EQ(input.cursor(), input.text().size());
    draw();
    input.handle_event(PointerPress{{kBox.x0 + 2, 25}, 1, 2});
    // A press with a last field of 2 selects the whole text, not just the word under the point.
    EXPECT_EQ(input.selection(), (ByteRange{0, input.text().size()}));
    input.handle_event(key("BackSpace", kModCtrl));
    // With everything selected, Ctrl+Backspace removes all of it.
    EXPECT_EQ(input.text(), "");

    input.insert_text("secret");
    draw();
    // The text and cursor both end up empty and at 0. The draw afterwards checks that the caret is
    // back at the box's left edge.
    input.wipe();
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(input.cursor(), 0u);
    draw();
    EXPECT_NEAR(input.cursor_rect().x0, kBox.x0, 0.01);
}

}  // namespace
}  // namespace kesa_ui
