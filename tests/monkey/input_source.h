#pragma once
// The monkey's random but valid input: each step is one thing a user (or a
// collaborator) does, drawn from a seeded generator so a run can be replayed.

#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/event.h"

namespace pdf_viewer::monkey {

// Input events handed to the window one by one, a frame after each.
struct Gesture {
    std::vector<kesa_ui::Event> events;
};
struct ResizeWindow {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// A view operation as a script sends it (`--op`).
struct ScriptOperation {
    std::string json;
};
// Time passes with the window left alone: frames until it settles.
struct Idle {
    std::uint32_t millis = 0;
};
// The other writer on the room applies one review action.
struct CollaboratorEdit {};
// Another fixture is opened in the window (index into the fixture set),
// with its password or without.
struct OpenDocument {
    std::size_t fixture = 0;
    bool with_password = false;
};
struct ShowSample {};
// The window closes; the room is checked and a new window opens.
struct CloseWindow {};

using Step = std::variant<Gesture, ResizeWindow, ScriptOperation, Idle, CollaboratorEdit, OpenDocument,
                          ShowSample, CloseWindow>;

inline constexpr std::uint32_t kMinWidth = 320, kMinHeight = 240;
inline constexpr std::uint32_t kMaxWidth = 2560, kMaxHeight = 1600;

class InputSource {
public:
    InputSource(std::uint64_t seed, std::size_t fixture_count);

    // The next step for a window of the given logical size.
    Step next(std::uint32_t width, std::uint32_t height);
    // Chooses among `count` things (the collaborator's picks), from the same stream.
    std::size_t pick(std::size_t count);
    double uniform(double low, double high);
    // A short text from a mix of scripts (Latin, Cyrillic, Greek, Arabic,
    // Hebrew, Thai, Devanagari, CJK, emoji, combining marks).
    std::string text();

private:
    kesa_ui::Point point(std::uint32_t width, std::uint32_t height);
    std::uint32_t modifiers();
    Gesture shortcut();
    Gesture typing();
    Gesture click(std::uint32_t width, std::uint32_t height);
    Gesture drag(std::uint32_t width, std::uint32_t height);
    Gesture wheel();
    Gesture pinch();
    std::string operation();

    std::mt19937_64 m_random;
    std::size_t m_fixture_count;
    kesa_ui::Point m_last_press{200, 200};
};

// One line describing a step, for the replay log.
std::string describe(const Step& step);

}  // namespace pdf_viewer::monkey
