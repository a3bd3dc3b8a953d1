#pragma once
// The toolkit's input events. The GTK host translates its controllers into
// these; tests construct them directly. Positions are logical pixels in the
// window's coordinate space.
// Thread: any; plain values, handed to the UI thread's widget.

#include <cstdint>
#include <string>
#include <variant>

#include "platform/ui/geometry.h"

namespace kesa_ui {

// Modifier bits of a key or pointer event.
enum Modifier : std::uint32_t {
    kModNone = 0,
    kModShift = 1u << 0,
    kModCtrl = 1u << 1,
    kModAlt = 1u << 2,
    kModSuper = 1u << 3,
};

struct Key {
    std::string key;             // key name: "a", "Escape", "Return", "Left", "F3", …
    std::string text;            // the text the key types, empty for non-printing keys
    std::uint32_t modifiers = kModNone;
    bool is_repeat = false;
};

struct TextCommit {
    std::string text;  // UTF-8 text committed by the input method
};

struct Preedit {
    std::string text;  // the input method's composition string; empty ends it
    int cursor = 0;    // cursor position in characters within `text`
};

// Pointer events carry the modifier keys held at the time (Modifier bits).
struct PointerMove {
    Point pos;
    std::uint32_t modifiers = kModNone;
};

// 1 = primary, 2 = middle, 3 = secondary.
struct PointerPress {
    Point pos;
    int button = 1;
    int click_count = 1;  // 2 for a double click, 3 for a triple click
    std::uint32_t modifiers = kModNone;
};

struct PointerRelease {
    Point pos;
    int button = 1;
    std::uint32_t modifiers = kModNone;
};

enum class WheelUnit { Line, Pixel };

// Scroll deltas in the wheel's own sense: a positive dy is the wheel turned
// away from the user (towards the start of a document), a positive dx
// towards its left edge.
struct Wheel {
    double dx = 0;
    double dy = 0;
    WheelUnit unit = WheelUnit::Line;
    std::uint32_t modifiers = kModNone;
};

// A pinch step: the ratio of the new gesture scale to the previous one.
struct Pinch {
    double delta = 1.0;
};

struct Focus {
    bool focused = true;
};

// The window's logical size and its device scale factor.
struct Resize {
    double w = 0;
    double h = 0;
    double scale = 1.0;
};

using Event = std::variant<Key, TextCommit, Preedit, PointerMove, PointerPress, PointerRelease,
                           Wheel, Pinch, Focus, Resize>;

}  // namespace kesa_ui
