/*
 * Turns one seeded 64-bit Mersenne Twister stream into replayable user steps. next rolls a number
 * out of 1000 to choose the kind of step, and helper builders draw positions, keys, texts and
 * timings from the same stream, so both the sequence of draws and their values fix a run. Points
 * favour the toolbar band, the left and right edges and the area around the last press, which
 * click and drag update. describe and describe_event render steps and events as the one-line text
 * written to the replay log and the crash report.
 */
#include "tests/monkey/input_source.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "tests/monkey/fixtures.h"

namespace pdf_viewer::monkey {
namespace {

using kesa_ui::Event;
using kesa_ui::Key;

// The keyboard table (README, app input): plain keys, then keys that take
// Ctrl. Ctrl+O and Ctrl+S ask for a picker, which headless runs refuse.
constexpr std::array<std::string_view, 33> kPlainKeys = {
    "1", "2", "3", "4", "5", "+", "=", "-", "_", "0", "w", "W", "b", "B", "space", "Page_Down", "Page_Up",
    "Up", "Down", "Left", "Right", "Home", "End", "BackSpace", "Delete", "Escape", "[", "]", "Return",
    "Tab", "F3", "KP_Page_Down", "Next"};
// Each is sent with Ctrl, with Shift added one time in four. Both "+" and "plus" (and "-" and
// "minus") appear, so either key name is tried.
constexpr std::array<std::string_view, 11> kCommandKeys = {"o", "s", "f", "F", "+", "plus", "-", "minus", "0",
                                                           "c", "a"};

// Picked with equal odds by text(). The set includes a multi-line string, a whitespace-only
// string, combining-mark sequences and, last, the fixtures' password.
constexpr std::array<std::string_view, 16> kTexts = {
    "keeper", "Ünïcödé naïve café", "ключ смотритель", "Ελληνικά λέξη", "العربية نص", "עברית טקסט",
    "สี่เหลี่ยม ภาษาไทย", "हिन्दी देवनागरी", "日本語のテキスト", "中文字符", "한국어", "👍🏽🏳️‍🌈",
    "e\u0301 a\u0308 n\u0303", "line one\nline two", "    ", "sesame ключ"};

// Besides page 1, GoToPage is sent with page 0 and a page far past any fixture's end.
constexpr std::array<std::string_view, 13> kOperations = {
    R"("PreviousPage")", R"("NextPage")", R"("ZoomIn")", R"("ZoomOut")", R"("FitPage")", R"("FitWidth")",
    R"("ToggleSidebar")", R"("ToggleRail")", R"("OpenSearch")", R"({"GoToPage":{"page":1}})",
    R"({"GoToPage":{"page":1000000}})", R"({"GoToPage":{"page":0}})",
    R"({"GoToSearchResult":{"query":"keeper","whole_word":false,"case_sensitive":false,"index":0,"page":1}})"};

// The prefix is built in the fixed order Ctrl, Shift, Alt, Super. With no bits set it is empty, so
// an unmodified key reads "key a".
std::string modifier_text(std::uint32_t m) {
    std::string out;
    if (m & kesa_ui::kModCtrl) out += "Ctrl+";
    if (m & kesa_ui::kModShift) out += "Shift+";
    if (m & kesa_ui::kModAlt) out += "Alt+";
    if (m & kesa_ui::kModSuper) out += "Super+";
    return out;
}

// The final branch is taken by the one alternative left after the others, formatted as a resize
// with width and height.
std::string describe_event(const Event& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, kesa_ui::Key>)
                return fmt::format("key {}{}", modifier_text(e.modifiers), e.key);
            else if constexpr (std::is_same_v<E, kesa_ui::TextCommit>)
                return fmt::format("commit \"{}\"", e.text);
            else if constexpr (std::is_same_v<E, kesa_ui::Preedit>)
                return fmt::format("preedit \"{}\"", e.text);
            else if constexpr (std::is_same_v<E, kesa_ui::PointerMove>)
                return fmt::format("move {:.0f},{:.0f}", e.pos.x, e.pos.y);
            else if constexpr (std::is_same_v<E, kesa_ui::PointerPress>)
                return fmt::format("press {}{} x{} at {:.0f},{:.0f}", modifier_text(e.modifiers), e.button,
                                   e.click_count, e.pos.x, e.pos.y);
            else if constexpr (std::is_same_v<E, kesa_ui::PointerRelease>)
                return fmt::format("release {} at {:.0f},{:.0f}", e.button, e.pos.x, e.pos.y);
            else if constexpr (std::is_same_v<E, kesa_ui::Wheel>)
                return fmt::format("wheel {}{:.1f},{:.1f}{}", modifier_text(e.modifiers), e.dx, e.dy,
                                   e.unit == kesa_ui::WheelUnit::Line ? " lines" : " px");
            else if constexpr (std::is_same_v<E, kesa_ui::Pinch>)
                return fmt::format("pinch {:.3f}", e.delta);
            else if constexpr (std::is_same_v<E, kesa_ui::Focus>)
                return e.focused ? "focus in" : "focus out";
            else
                return fmt::format("resize {:.0f}x{:.0f}", e.w, e.h);
        },
        event);
}

}  // namespace

InputSource::InputSource(std::uint64_t seed, std::size_t fixture_count)
    : m_random(seed), m_fixture_count(std::max<std::size_t>(fixture_count, 1)) {}

std::size_t InputSource::pick(std::size_t count) {
    // Counts of 0 or 1 answer 0 without drawing, so they consume nothing from the stream. Other
    // counts give a uniform index in [0, count).
    if (count <= 1) return 0;
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random);
}

double InputSource::uniform(double low, double high) {
    // A real number in [low, high), drawn from the shared stream.
    return std::uniform_real_distribution<double>(low, high)(m_random);
}

std::string InputSource::text() { return std::string(kTexts[pick(kTexts.size())]); }

// Points anywhere, with more of them where the controls are: the toolbar
// band, the rail on the left, the sidebar on the right, and near the last
// press (where a menu it opened lies).
kesa_ui::Point InputSource::point(std::uint32_t width, std::uint32_t height) {
    const double w = width, h = height;
    // One draw in ten picks the region. Draws 0 and 1 (20%) give the top 110 px band, 2 the left
    // 240 px, 3 the right 400 px, 4 a point within 150 px of the last press clamped into the
    // window, 5 a point up to 20 px outside, and the rest (40%) anywhere.
    switch (pick(10)) {
    case 0:
    case 1: return {uniform(0, w), uniform(0, std::min(h, 110.0))};
    case 2: return {uniform(0, std::min(w, 240.0)), uniform(0, h)};
    case 3: return {uniform(std::max(0.0, w - 400), w), uniform(0, h)};
    case 4:
        return {std::clamp(m_last_press.x + uniform(-150, 150), 0.0, w - 1),
                std::clamp(m_last_press.y + uniform(-150, 150), 0.0, h - 1)};
    case 5: return {uniform(-20, w + 20), uniform(-20, h + 20)};  // just outside, as a drag leaves
    default: return {uniform(0, w), uniform(0, h)};
    }
}

std::uint32_t InputSource::modifiers() {
    // Three draws in twelve give one modifier each (Shift, Ctrl or Alt); the other nine give none.
    switch (pick(12)) {
    case 0: return kesa_ui::kModShift;
    case 1: return kesa_ui::kModCtrl;
    case 2: return kesa_ui::kModAlt;
    default: return kesa_ui::kModNone;
    }
}

Gesture InputSource::shortcut() {
    // One shortcut in four is a Ctrl command. For both kinds, the Key's last field is set one time
    // in ten.
    if (pick(4) == 0) {
        const std::string key(kCommandKeys[pick(kCommandKeys.size())]);
        return {{Key{key, "", kesa_ui::kModCtrl | (pick(4) == 0 ? kesa_ui::kModShift : 0u), pick(10) == 0}}};
    }
    const std::string key(kPlainKeys[pick(kPlainKeys.size())]);
    // Only one-character key names and space carry typed text, so "w" types "w" while Return or
    // Page_Down send an empty string.
    const std::string typed = key.size() == 1 ? key : key == "space" ? " " : "";
    return {{Key{key, typed, pick(8) == 0 ? kesa_ui::kModShift : kesa_ui::kModNone, pick(10) == 0}}};
}

// Typing: characters as keys, a committed text from the input method, a
// composition that ends in a commit, or the fixtures' password and Return.
Gesture InputSource::typing() {
    Gesture g;
    switch (pick(5)) {
    case 0: {
        const std::string word = pick(2) ? "keeper" : "Zebra!";
        // Each letter is sent as one key whose typed text equals its name.
        for (char c : word) g.events.push_back(Key{std::string(1, c), std::string(1, c), kesa_ui::kModNone, false});
        break;
    }
    case 1: g.events.push_back(kesa_ui::TextCommit{text()}); break;
    case 2: {
        const std::string composed = text();
        // A preedit of the text with a second value from 0 to 3, then an empty preedit, then the
        // commit of the same text.
        g.events.push_back(kesa_ui::Preedit{composed, int(pick(4))});
        g.events.push_back(kesa_ui::Preedit{"", 0});
        g.events.push_back(kesa_ui::TextCommit{composed});
        break;
    }
    case 3:
        g.events.push_back(kesa_ui::TextCommit{std::string(kFixturePassword)});
        g.events.push_back(Key{"Return", "", kesa_ui::kModNone, false});
        break;
    default: g.events.push_back(Key{"Return", "", kesa_ui::kModNone, false}); break;
    }
    return g;
}

Gesture InputSource::click(std::uint32_t width, std::uint32_t height) {
    const kesa_ui::Point at = point(width, height);
    m_last_press = at;
    // Button 3 comes about one time in six. Otherwise button 2 comes one time in twenty and button
    // 1 the rest; the second draw only happens when the first misses.
    const int button = pick(6) == 0 ? 3 : pick(20) == 0 ? 2 : 1;
    // A double or triple click one time in six. Each press carries its running click count 1, 2,
    // 3, each followed by its release.
    const int count = pick(6) == 0 ? int(2 + pick(2)) : 1;
    const std::uint32_t mods = modifiers();
    Gesture g{{kesa_ui::PointerMove{at, mods}}};
    for (int c = 1; c <= count; ++c) {
        g.events.push_back(kesa_ui::PointerPress{at, button, c, mods});
        g.events.push_back(kesa_ui::PointerRelease{at, button, mods});
    }
    return g;
}

// A press, a path of moves and a release: selects, pans, draws, moves marks,
// reorders the rail or signs, depending on the tool and where it starts.
Gesture InputSource::drag(std::uint32_t width, std::uint32_t height) {
    const kesa_ui::Point from = point(width, height);
    // One drag in three ends at an independent point. The rest end within 300 px of the start,
    // unclamped, so they may leave the window.
    kesa_ui::Point to = pick(3) == 0 ? point(width, height)
                                     : kesa_ui::Point{from.x + uniform(-300, 300), from.y + uniform(-300, 300)};
    m_last_press = from;
    const std::uint32_t mods = modifiers();
    // Between 1 and 12 moves, evenly spaced along the line and each jittered up to 4 px; the
    // release lands on the exact end point.
    const int steps = int(1 + pick(12));
    Gesture g{{kesa_ui::PointerMove{from, mods}, kesa_ui::PointerPress{from, 1, 1, mods}}};
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        g.events.push_back(kesa_ui::PointerMove{{from.x + (to.x - from.x) * t + uniform(-4, 4),
                                                 from.y + (to.y - from.y) * t + uniform(-4, 4)},
                                                mods});
    }
    // Now and then a key or the window losing focus interrupts the drag.
    if (pick(15) == 0) g.events.push_back(Key{"Escape", "", kesa_ui::kModNone, false});
    if (pick(20) == 0) g.events.push_back(kesa_ui::Focus{false});
    g.events.push_back(kesa_ui::PointerRelease{to, 1, mods});
    return g;
}

Gesture InputSource::wheel() {
    const bool lines = pick(2) == 0;
    // Line wheels range up to ±3 lines and pixel wheels up to ±120 px. One in eight is multiplied
    // by 20, up to ±60 lines or ±2400 px.
    const double scale = lines ? 3 : 120;
    const double dy = uniform(-scale, scale) * (pick(8) == 0 ? 20 : 1);
    // Horizontal scroll one time in four; the wheel carries Ctrl one time in five.
    const double dx = pick(4) == 0 ? uniform(-scale, scale) : 0;
    return {{kesa_ui::Wheel{dx, dy, lines ? kesa_ui::WheelUnit::Line : kesa_ui::WheelUnit::Pixel,
                            pick(5) == 0 ? kesa_ui::kModCtrl : kesa_ui::kModNone}}};
}

Gesture InputSource::pinch() {
    const std::size_t steps = 1 + pick(6);
    // One factor exp(u), with u in [-0.4, 0.4), lies between about 0.67 and 1.49. It is repeated 1
    // to 6 times, so the combined zoom spans about 0.09 to 11.
    const kesa_ui::Pinch step{std::exp(uniform(-0.4, 0.4))};
    return {std::vector<Event>(steps, Event(step))};
}

std::string InputSource::operation() { return std::string(kOperations[pick(kOperations.size())]); }

Step InputSource::next(std::uint32_t width, std::uint32_t height) {
    // Weights per 1000 steps.
    const std::size_t roll = pick(1000);
    // Cumulative thresholds: shortcut 18%, typing 8%, click 16%, drag 11%, bare move 8%, wheel 8%,
    // pinch 3%, resize 2.5%, focus change 1%, operation 4.5%, idle 3%, collaborator edit 15.5%,
    // open 0.8%, sample 0.2%, close 0.5%.
    if (roll < 180) return shortcut();
    if (roll < 260) return typing();
    if (roll < 420) return click(width, height);
    if (roll < 530) return drag(width, height);
    if (roll < 610) return Gesture{{kesa_ui::PointerMove{point(width, height), kesa_ui::kModNone}}};
    if (roll < 690) return wheel();
    if (roll < 720) return pinch();
    if (roll < 745)
        return ResizeWindow{std::uint32_t(uniform(kMinWidth, kMaxWidth + 1)),
                            std::uint32_t(uniform(kMinHeight, kMaxHeight + 1))};
    if (roll < 755) return Gesture{{kesa_ui::Focus{pick(2) == 0}}};
    if (roll < 800) return ScriptOperation{operation()};
    // Idle lasts from 100 to 3099 ms.
    if (roll < 830) return Idle{std::uint32_t(100 + pick(3000))};
    if (roll < 985) return CollaboratorEdit{};
    // The index stays below the fixture count, so this step never picks the sample. It offers the
    // password two times in three.
    if (roll < 993) return OpenDocument{pick(m_fixture_count), pick(3) != 0};
    if (roll < 995) return ShowSample{};
    return CloseWindow{};
}

// A gesture's events are joined with "; ", so a whole drag reads as one log line.
std::string describe(const Step& step) {
    return std::visit(
        [](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Gesture>) {
                std::string out;
                for (const Event& e : s.events) out += (out.empty() ? "" : "; ") + describe_event(e);
                return out;
            } else if constexpr (std::is_same_v<S, ResizeWindow>) {
                return fmt::format("resize to {}x{}", s.width, s.height);
            } else if constexpr (std::is_same_v<S, ScriptOperation>) {
                return "operation " + s.json;
            } else if constexpr (std::is_same_v<S, Idle>) {
                return fmt::format("idle {} ms", s.millis);
            } else if constexpr (std::is_same_v<S, CollaboratorEdit>) {
                return "collaborator edit";
            } else if constexpr (std::is_same_v<S, OpenDocument>) {
                return fmt::format("open fixture {}{}", s.fixture, s.with_password ? " with its password" : "");
            } else if constexpr (std::is_same_v<S, ShowSample>) {
                return "show the sample";
            } else {
                return "close the window";
            }
        },
        step);
}

}  // namespace pdf_viewer::monkey
